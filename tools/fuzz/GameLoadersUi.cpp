// The game's menu movies as the UI host runs them: a panel made and loaded
// by the host, updated frame by frame, its movie's commands reaching the
// state-machine script through the panel's bridge; and the workout-class
// menu's "Classes" tab answered from a catalogue read off a disc.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/scripting/LuaScript.h"
#include "base/xml/XmlDocument.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/fuzz/ProgramMemory.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/ZwkBuilder.h"
#include "ui/CMain.h"
#include "ui/CVeskPlayer.h"
#include "ui/DataProviderMgr.h"
#include "ui/IVeskPanel.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/NativeObject.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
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

namespace fuzz {
namespace {

// Between two files of a packed catalogue.
constexpr const char* kCatalogueSeparator = "\n%%\n";

// Writes the packed catalogue's files below disc/common: a piece that starts
// with "<C" is a class definition, any other a workout's meta file, each in a
// folder of its own named by its place. False when a file cannot be written.
bool UnpackCatalogue(const std::vector<u8>& bytes, const std::filesystem::path& disc) {
    const std::string text(bytes.begin(), bytes.end());
    const std::string separator(kCatalogueSeparator);
    std::size_t start = 0;
    for (unsigned piece = 0; start <= text.size(); ++piece) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        const std::string file = text.substr(start, end - start);
        const bool isClass = file.rfind("<C", 0) == 0;
        const std::filesystem::path folder =
            disc / "common" / (isClass ? "Classes" : "Workouts") / ((isClass ? "c" : "w") + std::to_string(piece));
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        const std::string name =
            isClass ? CData::ClassInfo::s_Filename.c_str() : CData::WorkoutMetaInfo::s_Filename.c_str();
        if (failed || !halctool::WriteHostFile((folder / name).c_str(),
                                                reinterpret_cast<const u8*>(file.data()), file.size())) {
            return false;
        }
        start = end + separator.size();
    }
    return true;
}

// A player with an empty movie loaded, as a menu's panel holds one.
class MenuPlayer {
public:
    MenuPlayer() {
        static const char kDescription[] = "<movie name=\"classes\" width=\"64\" height=\"64\" fps=\"30\"/>";
        char* text = new char[sizeof kDescription];  // the document owns it
        std::memcpy(text, kDescription, sizeof kDescription);
        XmlDocument document(text);
        std::string message;
        if (document.HasParseError() || !zwk::BuildMovie(document.GetRootElement(), movie, message)) return;
        player = std::make_unique<vesk::Player>();
        loaded = player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false) == 0;
    }
    vesk::Player* Loaded() { return loaded ? player.get() : nullptr; }

private:
    std::vector<uint8_t> movie;
    std::unique_ptr<vesk::Player> player;
    bool loaded = false;
};

}  // namespace

int GameLoaders::ClassesTab(const char* path) {
    const UiHost up;
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) return halctool::Fail("'%s': cannot read", path);
    const std::filesystem::path disc = std::filesystem::path(path).parent_path() / "disc";
    if (!UnpackCatalogue(bytes, disc)) return halctool::Fail("'%s': could not place the catalogue", path);
    // The catalogue read as start-up reads it, from the disc's common folder.
    DVDSetRoot("/");
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[PP]", disc.c_str());
    files->SetShortcut("[CP]", (disc / "common").c_str());
    files->SetShortcut("[PFP]", (disc / "wii").c_str());
    files->SetShortcut("[GCP]", "[CP]");
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    int status = 0;
    {
        std::unique_ptr<MenuPlayer> menu;
        {
            const ProgramMemory::Untracked startUp;  // the menu's panel is up before the tab opens
            menu = std::make_unique<MenuPlayer>();
        }
        vesk::Player* player = menu->Loaded();
        if (player == nullptr) {
            status = halctool::Fail("'%s': the menu's movie did not load", path);
        } else {
            // The host has the game's providers (start-up gives it them); the
            // movie's "DataProvider" object for the class menu is bound to
            // the one the game's factory makes, then the tab is requested.
            CVesk::CMain* host = CVesk::CMain::Instance();
            CVesk::IDataProviderMgr* previous = host->GetDataProviderMgr();
            host->SetDataProviderMgr(DataProviderMgr::Instance());
            vesk::ASObject object(player);
            vesk::ASValue name(player);
            name.Set(u"ClassDataProvider");
            vesk::NativeObject* binding = vesk::DataProviderPrivate::Create(player, object, 1, &name);
            if (binding == nullptr) {
                status = halctool::Fail("'%s': the game made no classes provider", path);
            } else {
                vesk::ASArray params(player);
                vesk::ASValue tab(player);
                tab.Set(u"Classes");
                params.Push(tab);
                const vesk::DataProvider::DataResult answer =
                    static_cast<vesk::DataProviderPrivate*>(binding)->Request(0, 0, params);
                (void)answer;
                vesk::NativeObject::Factory::Destroy(binding);
            }
            host->SetDataProviderMgr(previous);
        }
    }
    manager->Exit();
    std::error_code ignored;
    std::filesystem::remove_all(disc, ignored);
    return status;
}

}  // namespace fuzz
