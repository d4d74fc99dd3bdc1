// The panel streamer and the host lock on real threads (also run under
// ThreadSanitizer): requests racing the end of the worker's job, and movies
// whose scripts lock the host while they load and while panels update.
#include <cstring>
#include <map>
#include <memory>

#include "engine/textures/TextureManager.h"
#include "tests/ui/UiHostFixture.h"
#include "ui/CVeskActionScriptBridge.h"
#include "ui/CVeskPanelStreamer.h"
#include "ui/ScriptInterface.h"

namespace ui_test {
namespace {

using SI = CVesk::ScriptInterface;

// Returns as soon as the worker is idle; the bound only catches a request
// left waiting for ever, so it allows for a sanitizer build on a loaded machine.
bool WaitIdle() {
    for (int i = 0; i < 600000; ++i) {
        if (!CVesk::CVeskPanelStreamer::Instance()->IsBusy()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

TEST_F(UiHostTest, RequestsRacingTheEndOfTheJobAreEachReportedOnce) {
    // In rounds: ten thousand stand-in panels and their trace at once would
    // take most of the program's default heap, and what earlier tests left
    // in its pools would decide whether they fit.
    constexpr int kRounds = 5;
    constexpr int kPanels = 2000;
    CVesk::CVeskPanelStreamer* streamer = CVesk::CVeskPanelStreamer::Instance();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<StandInPanel>> panels;
        panels.reserve(kPanels);
        for (int i = 0; i < kPanels; ++i) {
            panels.push_back(std::make_unique<StandInPanel>(
                CVesk::Types::PANEL_TYPE_2D, std::uint32_t(100000 + round * kPanels + i), nullptr, nullptr));
            streamer->InitPanel("menus", "a.zwk", nullptr, panels.back().get());
            // Spin a varying while, so that requests land just before, during and
            // just after the worker finds its list empty.
            std::atomic<int> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < (i * 7) % 400) {
            }
            if (i % 16 == 0) streamer->Tick(0);
        }
        ASSERT_TRUE(WaitIdle()) << "a request was left waiting, round " << round;
        streamer->Tick(0);
        std::map<std::string, int> reports;
        for (const std::string& line : Log().Trace()) {
            if (line.rfind("panel loaded ", 0) == 0) ++reports[line];
        }
        EXPECT_EQ(size_t(kPanels), reports.size()) << "round " << round;
        for (const auto& [line, count] : reports) EXPECT_EQ(1, count) << line;
        for (const auto& panel : panels) {
            EXPECT_TRUE(panel->IsLoaded());
            EXPECT_EQ(1, panel->initCalls.load());
        }
        std::lock_guard<std::mutex> guard(Log().lock);
        Log().trace.clear();
    }
}

// A loading movie's script call: the bridge calls Lua on the worker, and Lua
// calls a native that takes the host lock; meanwhile the main thread walks
// the panels, whose updates call Lua too.
class BridgePanel : public StandInPanel {
public:
    using StandInPanel::StandInPanel;
    int Init(const char* folder, const char* movie, Script* script) override {
        CVesk::CVeskActionScriptBridge bridge(GetID(), script);
        const char16_t* argv[] = {u"onLoading", u"1"};
        bridge.ReceiveEvent(nullptr, 2, argv, vesk::ActionScriptBridge::EventInfo());
        return StandInPanel::Init(folder, movie, script);
    }
    void Update(float dt) override {
        CVesk::CVeskActionScriptBridge bridge(GetID(), script);
        const char16_t* argv[] = {u"onUpdate", u"2"};
        bridge.ReceiveEvent(nullptr, 2, argv, vesk::ActionScriptBridge::EventInfo());
        StandInPanel::Update(dt);
    }
    Script* script = nullptr;
};

Script* g_bridgeScript = nullptr;

CVesk::IVeskPanel* MakeBridgePanel(CVesk::Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                                   CVesk::CBackBufferDuplicator* duplicator, CVesk::CBackBufferBlur*) {
    auto* panel = new BridgePanel(type, id, loca, duplicator);
    panel->script = g_bridgeScript;
    return panel;
}

TEST_F(UiHostTest, ALoadingMovieCallingALockingNativeWhilePanelsUpdate) {
    LoadScript(
        "loading = 0 updates = 0\n"
        "function onLoading(id, n) loading = loading + n; GetPanelID('menus/x.zwk') end\n"
        "function onUpdate(id, n) updates = updates + 1; PanelReady(id) end\n");
    script->AddNativeFunction("GetPanelID", &SI::GetPanelID);
    script->AddNativeFunction("PanelReady", &SI::PanelReady);
    g_bridgeScript = script;
    CVesk::CMain::panelMaker = &MakeBridgePanel;
    // Nothing here reads the trace or the update log, and a slow build runs
    // many thousands of frames: kept, they would fill the program's heap.
    UiHooks::traceLine = nullptr;
    const int steady = SI::Create2DFlashPanel("menus", "steady.zwk");
    SI::InitFlashPanelSync(steady);
    constexpr int kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        const std::string movie = "m" + std::to_string(round) + ".zwk";
        const int id = SI::Create2DFlashPanel("menus", movie.c_str());
        SI::InitFlashPanelAsync(id);
        int frames = 0;
        while (!SI::PanelReady(id) && frames < 100000) {
            Host()->Update(1.0f / 60.0f);
            ++frames;
        }
        ASSERT_TRUE(SI::PanelReady(id)) << "round " << round;
        SI::DeleteFlashPanel(id);
        Host()->Update(1.0f / 60.0f);
        {
            std::lock_guard<std::mutex> guard(Log().lock);
            Log().updates.clear();
        }
        ASSERT_EQ(nullptr, Host()->GetPanelByID(std::uint32_t(id)));
    }
    EXPECT_EQ(std::to_string(kRounds + 1), Global("loading"));  // and the steady panel
    g_bridgeScript = nullptr;
}

// A movie loading on the streamer runs natives that change what the main
// thread draws and reads each frame: another panel's background and its fades,
// a third panel's loaded flag (a synchronous load), the input switch. The main
// thread meanwhile updates and draws the queue.
class LoadingNativesPanel : public StandInPanel {
public:
    using StandInPanel::StandInPanel;
    int Init(const char* folder, const char* movie, Script* script) override {
        if (std::strcmp(movie, "loader.zwk") == 0) {
            CVesk::CVeskActionScriptBridge bridge(GetID(), script);
            const char16_t* argv[] = {u"onLoading", u"1"};
            bridge.ReceiveEvent(nullptr, 2, argv, vesk::ActionScriptBridge::EventInfo());
        }
        return StandInPanel::Init(folder, movie, script);
    }
};

CVesk::IVeskPanel* MakeLoadingNativesPanel(CVesk::Types::EPanelType type, std::uint32_t id,
                                           const CData::LocaInfo* loca, CVesk::CBackBufferDuplicator* duplicator,
                                           CVesk::CBackBufferBlur*) {
    return new LoadingNativesPanel(type, id, loca, duplicator);
}

void DisableInputNative() { CVesk::CMain::Instance()->inputEnabled = false; }

TEST_F(UiHostTest, NativesOfALoadingMovieChangeWhatTheMainThreadDraws) {
    LoadScript(
        "calls = 0\n"
        "function onLoading(id)\n"
        "  local steady = GetPanelID('menus/steady.zwk')\n"
        "  SetBackground(steady, 'a.tga'); FadeInBackground(steady); SetBackground(steady, 'b.tga')\n"
        "  EnableBackgroundAnimation(steady, true); FadeOutBackground(steady); ResetBackgroundUVs(steady)\n"
        "  InitFlashPanelSync(GetPanelID('menus/other.zwk')); DisableInput(); calls = calls + 1\n"
        "end\n");
    script->AddNativeFunction("GetPanelID", &SI::GetPanelID);
    script->AddNativeFunction("SetBackground", &SI::SetBackground);
    script->AddNativeFunction("FadeInBackground", &SI::FadeInBackground);
    script->AddNativeFunction("FadeOutBackground", &SI::FadeOutBackground);
    script->AddNativeFunction("EnableBackgroundAnimation", &SI::EnableBackgroundAnimation);
    script->AddNativeFunction("ResetBackgroundUVs", &SI::ResetBackgroundUVs);
    script->AddNativeFunction("InitFlashPanelSync", &SI::InitFlashPanelSync);
    script->AddNativeFunction("DisableInput", &DisableInputNative);
    CVesk::CMain::panelMaker = &MakeLoadingNativesPanel;
    UiHooks::traceLine = nullptr;  // thousands of frames: the trace would fill the heap
    // The backgrounds' pictures load on the texture streamer (and are missing).
    TextureManager* textures = TextureManager::Instance();
    const bool madeTextures = textures->GetMissingTexture() == nullptr;
    if (madeTextures) textures->Init();
    const int steady = SI::Create2DFlashPanel("menus", "steady.zwk");
    SI::InitFlashPanelSync(steady);
    SI::AddPanelToRenderQueue(steady);
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        const int other = SI::Create2DFlashPanel("menus", "other.zwk");
        SI::AddPanelToRenderQueue(other);
        const int loader = SI::Create2DFlashPanel("menus", "loader.zwk");
        SI::InitFlashPanelAsync(loader);
        int frames = 0;
        while (!SI::PanelReady(loader) && frames < 100000) {
            Host()->Update(1.0f / 60.0f);
            Host()->Render2D(nullptr);
            Host()->Render3D(nullptr);
            ++frames;
        }
        ASSERT_TRUE(SI::PanelReady(loader)) << "round " << round;
        EXPECT_TRUE(SI::PanelReady(other)) << "round " << round;
        SI::ClearPanelRenderQueue();
        SI::AddPanelToRenderQueue(steady);
        SI::DeleteFlashPanel(loader);
        SI::DeleteFlashPanel(other);
        Host()->Update(1.0f / 60.0f);
        {
            std::lock_guard<std::mutex> guard(Log().lock);
            Log().updates.clear();
            Log().draws.clear();
        }
        ASSERT_EQ(nullptr, Host()->GetPanelByID(std::uint32_t(loader)));
    }
    EXPECT_EQ(std::to_string(kRounds), Global("calls"));
    SI::DeleteFlashPanel(steady);
    Host()->Update(0.0f);
    Host()->DeleteQueuedTextures(true);
    if (madeTextures) textures->Exit();
}

// A failed background load frees its texture on the streamer's thread while
// the main thread empties the deletion queue every frame. The streamer starts
// once the main thread has emptied the queue once: on busy cores it could
// otherwise queue all its textures before the main thread's first frame.
TEST_F(UiHostTest, TexturesQueuedFromAnotherThreadWhileTheQueueIsEmptied) {
    CVesk::CMain* host = Host();
    constexpr int kTextures = 20000;
    std::atomic<bool> emptying{false};
    std::atomic<bool> done{false};
    std::thread streamer([&] {
        while (!emptying) std::this_thread::yield();
        for (int i = 0; i < kTextures; ++i) host->DeleteTexture(host->MakeTexture());
        done = true;
    });
    int frames = 0;
    do {
        host->DeleteQueuedResources();
        ++frames;
        emptying = true;
    } while (!done);
    streamer.join();
    host->DeleteQueuedTextures(true);
    EXPECT_GT(frames, 0);
}

}  // namespace
}  // namespace ui_test
