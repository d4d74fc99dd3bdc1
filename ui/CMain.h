#pragma once
// The game's single owner of the UI middleware: starts and stops it, keeps
// the registry of panels (each one movie player), hands loads to the panel
// streamer, drives every loaded panel once a frame, deletes the panels the
// scripts released, delivers commands to the movies and draws the panels of
// the render queue.
//
// Locking: the host lock is the script manager's call lock. The panel walk
// calls Lua and Lua's natives lock the host, and a movie loading on the
// streamer calls Lua too; one lock for both means no order to get wrong. The
// render and broadcast queues have a lock of their own, held only to change
// or copy them, never across a call out.
//
// The draw lock keeps what Render2D/Render3D read of the panels (background,
// 3D placement, the blur's fade) from changing under them: the natives that
// change it take it too, on whatever thread a script runs them (a movie that
// loads on the streamer calls Lua there). It is not the host lock: the main
// thread draws holding the render device, and a load on the streamer holds
// the host lock while it makes textures, which takes the render device. The
// draw lock is held across no script call and no load; so a language change
// that a loading movie asks for on the streamer reloads no panel there: the
// loaded panels reload at the next update, on the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "engine/device/IRenderTarget.h"
#include "ui/Types.h"

class Script;
class CriticalSection;
namespace CData {
class LocaInfo;
}
namespace vesk {
class DataProvider;
class Player;
}  // namespace vesk

namespace CVesk {

class CBackBufferBlur;
class CBackBufferDuplicator;
class CVeskEventListener;
class CVeskFactory;
class CVeskTexture;
class IDataProviderMgr;
class IVeskPanel;

class CMain : public Singleton<CMain, 4> {
public:
    struct PanelInfo {
        std::uint32_t id;
        String key;
        String folder;
        String movie;
        IVeskPanel* panel;
    };
    // A broadcast as queued (kept for tests once ClearBroadcasts ran).
    struct Broadcast {
        String command;
        std::vector<String> parameters;
    };
    // Tests replace the panels the host makes; null makes the real ones.
    using PanelMaker = IVeskPanel* (*)(Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                                       CBackBufferDuplicator* duplicator, CBackBufferBlur* blur);

    ~CMain() override;

    // Lifetime.
    void Init(const CData::LocaInfo& loca);
    void SetDataProviderMgr(IDataProviderMgr* manager) { dataProviderMgr = manager; }
    // Exports "PanelType" and calls "init".
    void SetScript(Script* script);
    // Calls "exit", waits for a running load, deletes every panel and stops the middleware.
    void Exit();
    bool IsInitialized() const { return initialized; }

    // Panels. Without Init no panel is made (null, id stays untouched).
    IVeskPanel* CreatePanel(Types::EPanelType type, const char* folder, const char* movie, std::uint32_t& id);
    // -1 without Init.
    int Create2DPanel(const char* folder, const char* movie);
    int Create2DPanelModal(const char* folder, const char* movie);
    int Create3DPanel(const char* folder, const char* movie, const char* model, const char* animation);
    // A panel already loaded or loading is left alone.
    void InitPanelSync(std::uint32_t id);
    void InitPanelAsync(std::uint32_t id);
    void DeletePanel(std::uint32_t id);
    IVeskPanel* GetPanelByID(std::uint32_t id);
    PanelInfo* GetPanelInfoByID(std::uint32_t id);
    PanelInfo* GetPanelInfoByKey(const char* key);
    void ListenToEvents(bool on);
    void SetLanguage(const char* code);
    String GetLanguage() const;
    void RegisterEvent(std::uint32_t id, const char* name);
    void SetBackground(std::uint32_t id, const char* texture);
    void EnableBackgroundAnimation(std::uint32_t id, bool on);
    void ResetBackgroundUVs(std::uint32_t id);
    void FadeInBackground(std::uint32_t id);
    void FadeOutBackground(std::uint32_t id);
    void SetPanelOffset(std::uint32_t id, float x, float y, float z);
    void SetPanelRotation(std::uint32_t id, float degrees);
    // The modal panel's blur fade (nothing on other panels).
    void StartFadeInEffect(std::uint32_t id);
    void StartFadeOutEffect(std::uint32_t id);
    // The key of folder and movie: "/" between them unless the folder ends in one.
    static String MakeKey(const char* folder, const char* movie);

    // Messages.
    void QueueMessage(const char* name, const char* param, bool force);
    void QueueMessage(const char* name, const std::vector<String>& params, bool force);
    void QueueMessage(std::uint32_t id, const char* name, const char* param, bool force);
    void SendEvent(const Types::Message& message);

    // Per frame.
    void Update(float dt);
    void BeginRender();
    void EndRender();
    void Render2D(IRenderTarget* target);
    void Render3D(IRenderTarget* target);
    void DeleteQueuedResources();
    CVeskTexture* MakeTexture();
    void DeleteTexture(CVeskTexture* texture);
    void DeleteQueuedTextures(bool wait);

    // Render queue (the scripts fill it).
    void ClearRenderQueue();
    void AddToRenderQueue(std::uint32_t id);

    // Script lock: a second AcquireLock before ReleaseLock is refused.
    void AcquireLock();
    void ReleaseLock();

    vesk::DataProvider* CreateDataProvider(vesk::Player* player, const char16_t* name);

    // Broadcasts queued since the last ClearBroadcasts (none before the first one).
    std::vector<Broadcast> GetBroadcasts() const;
    void ClearBroadcasts();

    Script* GetScript() const { return script; }
    IDataProviderMgr* GetDataProviderMgr() const { return dataProviderMgr; }
    CBackBufferBlur* GetBlur() const { return blur; }
    CBackBufferDuplicator* GetDuplicator() const { return duplicator; }

    // Cleared by a script (any thread), set again by each Update.
    std::atomic<bool> inputEnabled{true};
    static inline PanelMaker panelMaker = nullptr;

private:
    CriticalSection& HostLock() const;
    // Deletes what the streamer no longer holds; with wait, waits for the rest.
    void DeleteTakenTextures(std::list<CVeskTexture*>& taken, bool wait);
    void DeleteAllVeskPanels();
    void DeleteRecord(std::map<std::uint32_t, PanelInfo*>::iterator it);

    bool scriptLockHeld = false;
    CVeskEventListener* eventListener = nullptr;
    std::map<std::uint32_t, PanelInfo*>* idMap = nullptr;
    std::map<String, PanelInfo*>* keyMap = nullptr;
    std::list<PanelInfo*>* renderQueue = nullptr;
    std::deque<Types::Message> broadcastQueue;
    IDataProviderMgr* dataProviderMgr = nullptr;
    CVeskFactory* factory = nullptr;
    CBackBufferDuplicator* duplicator = nullptr;
    CBackBufferBlur* blur = nullptr;
    const CData::LocaInfo* loca = nullptr;
    std::uint32_t nextPanelId = 1;
    Script* script = nullptr;
    std::list<CVeskTexture*> textureQueue;  // guarded by textureLock: the panel streamer adds to it too
    mutable std::mutex textureLock;          // never held while a texture is deleted or waited for
    bool initialized = false;
    mutable std::mutex queueLock;  // render and broadcast queues; never held across a call out
    mutable std::mutex languageLock;
    std::recursive_mutex drawLock;  // see the top of this file
    String language;
    bool recordBroadcasts = false;
    std::vector<Broadcast> broadcastRecord;
};

}  // namespace CVesk
