// The game's menu movies as the UI host runs them: a panel made and loaded
// by the host, updated frame by frame, its movie's commands reaching the
// state-machine script through the panel's bridge.
#include <cstring>
#include <filesystem>
#include <string>

#include "base/scripting/LuaScript.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/fuzz/ProgramMemory.h"
#include "tools/halctool/HalcTool.h"
#include "ui/CMain.h"
#include "ui/CVeskPlayer.h"
#include "ui/IVeskPanel.h"
#include "ui_middleware/PlayerPrivate.h"
#include "workout/data/LocaInfo.h"
#include "workout/events/EventMgr.h"

namespace fuzz {
namespace {

// Every global a movie names is a function that takes whatever it is given,
// so each command a movie sends reaches Lua with all of its arguments.
const char* const kUiScript =
    "received = 0\n"
    "local function any(...) received = received + select('#', ...) return 0 end\n"
    "setmetatable(_G, {__index = function(t, name) return any end})\n";

// The host and its script as start-up leaves them, made outside the input's
// memory (the program starts them before any movie) and taken down after
// it: other targets in the same process start the middleware themselves.
class UiHost {
public:
    UiHost() {
        const ProgramMemory::Untracked startUp;
        // The movies' pictures load through the texture manager, as start-up
        // leaves it (its missing texture made).
        madeTextures = TextureManager::Instance()->GetMissingTexture() == nullptr;
        if (madeTextures) TextureManager::Instance()->Init();
        static const CData::LocaInfo loca;
        CVesk::CMain::Instance()->Init(loca);
        script = new LuaScript();
        if (script->Load(reinterpret_cast<const unsigned char*>(kUiScript), unsigned(std::strlen(kUiScript)))) {
            CVesk::CMain::Instance()->SetScript(script);
        }
    }
    ~UiHost() {
        CVesk::CMain::Instance()->Exit();
        delete script;
        if (madeTextures) TextureManager::Instance()->Exit();
    }
    UiHost(const UiHost&) = delete;
    UiHost& operator=(const UiHost&) = delete;

private:
    LuaScript* script = nullptr;
    bool madeTextures = false;
};

}  // namespace

int GameLoaders::UiPanelMovie(const char* path) {
    const UiHost up;
    // The input's folder is the panel's folder on the disc.
    const std::filesystem::path input(path);
    DVDSetRoot(input.parent_path().parent_path().c_str());
    const std::string folder = "/" + input.parent_path().filename().string() + "/";
    const std::string movie = input.filename().string();
    CVesk::CMain* host = CVesk::CMain::Instance();
    const int id = host->Create2DPanel(folder.c_str(), movie.c_str());
    if (id < 0) return halctool::Fail("'%s': the host made no panel", path);
    host->InitPanelSync(std::uint32_t(id));
    CVesk::IVeskPanel* panel = host->GetPanelByID(std::uint32_t(id));
    const bool loaded = panel != nullptr && panel->GetPlayer() != nullptr &&
                        panel->GetPlayer()->GetPrivate()->movie != nullptr;
    host->ListenToEvents(true);
    host->AddToRenderQueue(std::uint32_t(id));
    // A second of the menus' frames, with what the game's loop does around them.
    for (int frame = 0; frame < 30; ++frame) {
        host->Update(1.0f / 30.0f);
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        host->DeleteQueuedResources();
    }
    host->ClearRenderQueue();
    host->DeletePanel(std::uint32_t(id));
    host->Update(0.0f);
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    return loaded ? 0 : halctool::Fail("'%s': the panel's player holds no movie", path);
}

}  // namespace fuzz
