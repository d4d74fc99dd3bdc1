#pragma once
// The UI panel manager.
//
// Lacks, until the UI integration lands: panels, movies, streamer threads,
// the middleware and all drawing. What it keeps: the script it was given (it
// exports "PanelType" and calls "init" as the real one does), the input flag,
// and every broadcast command in order, for tests to read.
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "engine/device/IRenderTarget.h"

class Script;
namespace CData {
class LocaInfo;
}

namespace CVesk {

class IDataProviderMgr;

class CMain : public Singleton<CMain, 4> {
public:
    struct Broadcast {
        String command;
        std::vector<String> parameters;
    };

    void Init(const CData::LocaInfo& loca);
    void SetDataProviderMgr(IDataProviderMgr* manager);
    void SetScript(Script* script);
    void Update(float dt);  // sets the input flag again
    void BeginRender();
    void EndRender();
    void Render2D(IRenderTarget* target);
    void Render3D(IRenderTarget* target);
    void DeleteQueuedResources();
    void Exit();

    void AddBroadcast(const char* command, const std::vector<String>& parameters);
    std::vector<Broadcast> GetBroadcasts() const;
    void ClearBroadcasts();
    Script* GetScript() const { return script; }
    IDataProviderMgr* GetDataProviderMgr() const { return dataProviderMgr; }

    bool inputEnabled = true;

private:
    Script* script = nullptr;
    IDataProviderMgr* dataProviderMgr = nullptr;
    mutable std::mutex broadcastLock;  // the sound worker's callbacks also broadcast
    std::vector<Broadcast> broadcasts;
};

}  // namespace CVesk
