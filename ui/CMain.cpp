#include "ui/CMain.h"

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "base/scripting/ScriptParameter.h"

namespace CVesk {

void CMain::Init(const CData::LocaInfo&) {}

void CMain::SetDataProviderMgr(IDataProviderMgr* manager) { dataProviderMgr = manager; }

void CMain::SetScript(Script* newScript) {
    script = newScript;
    if (script == nullptr) return;
    if (auto* lua = dynamic_cast<LuaScript*>(script)) {
        static const char* const kKeys[3] = {"PANEL_TYPE_2D", "PANEL_TYPE_2D_MODAL", "PANEL_TYPE_3D"};
        ScriptCallLock lock;
        for (int i = 0; i < 3; ++i) {
            ScriptParameter value;
            value.Set(i);
            lua->ExportTable("PanelType", kKeys[i], &value, true);
        }
    }
    script->CallVoid("init");
}

void CMain::Update(float) { inputEnabled = true; }

void CMain::BeginRender() {}

void CMain::EndRender() {}

void CMain::Render2D(IRenderTarget*) {}

void CMain::Render3D(IRenderTarget*) {}

void CMain::DeleteQueuedResources() {}

void CMain::Exit() { script = nullptr; }

void CMain::AddBroadcast(const char* command, const std::vector<String>& parameters) {
    std::lock_guard<std::mutex> lock(broadcastLock);
    broadcasts.push_back(Broadcast{String(command), parameters});
}

std::vector<CMain::Broadcast> CMain::GetBroadcasts() const {
    std::lock_guard<std::mutex> lock(broadcastLock);
    return broadcasts;
}

void CMain::ClearBroadcasts() {
    std::lock_guard<std::mutex> lock(broadcastLock);
    broadcasts.clear();
}

}  // namespace CVesk
