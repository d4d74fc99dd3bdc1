// The game application inside the engine frame on the demo disc, stepped frame
// by frame: the start-up chain of states, the switch from the stripped-down to
// the full frame, and the queries on the top state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/Environment.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/frame/HalcyrumApplication.h"
#include "base/input/GamepadInputWii.h"
#include "platform/wpad/WPADHost.h"
#include "game/GameApplication.h"
#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/nand/NAND.h"
#include "profile/ProfileStorage.h"
#include "workout/loca/LocaDB.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/services/ResetHandling.h"
#include "game/states/WorkoutState.h"
#include "game/GameTrace.h"
#include "game/services/Global.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/states/MainMenuState.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/Goal.h"
#include "profile/PlayerProfile.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/Main.h"

#include "tests/support/TestFolder.h"

namespace {

class GameApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* args[] = {"fitness", "--headless"};
        std::string error;
        ASSERT_TRUE(HostParseOptions(2, args, error)) << error;
        HostGetOptions().nandDir = saves.Path("nand");  // the save files stay in the test's folder
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        ProfileStorage::AtExit();
        // Remotes started afresh: a stand-in reset by an earlier test leaves none connected.
        GamepadInputWii::AtExit();
        WPADHostReset();
        // A workout left by an earlier test would hold the HOME menu back.
        BANANA_IN_WORKOUT_STATE = BANANA_HBM_FIX = false;
        BANANA_TIME = 0.0f;
        OSSetVirtualTime(true);
        Start(new GameApplication());
    }
    void TearDown() override {
        Stop();
        ProfileStorage::AtExit();
        NANDHostReset();
        BANANA_IN_WORKOUT_STATE = BANANA_HBM_FIX = false;
        BANANA_TIME = 0.0f;
        OSSetVirtualTime(false);
    }

    const TestFolder saves{"game_application_saves"};

    // The engine frame made around app, which runs its Init; Stop ends both
    // (the frame runs the game's Exit).
    void Start(GameApplication* app) {
        const char* args[] = {"fitness", "--headless"};
        g_pGameApp = app;
        frame = new HalcyrumApplication(2, args, g_pGameApp);
    }
    void Stop() {
        delete frame;
        frame = nullptr;
        delete g_pGameApp;
        g_pGameApp = nullptr;
    }

    // One frame as the engine frame runs it.
    void Frame() {
        g_pGameApp->Update(1.0f / 60.0f);
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        g_pGameApp->PrePresent();
        g_pGameApp->Render();
        lock.Unlock();
    }
    // Taps A every 30 frames from now on, read like the engine frame reads
    // the remotes, so that the strap reminder and the logos go at their first
    // button; StopTaps forgets the timeline again.
    void StartTaps() {
        std::string taps;
        for (int frame = 30; frame < 2000; frame += 30) {
            taps += std::to_string(frame) + " 0 a\n" + std::to_string(frame + 1) + " 0 none\n";
        }
        ASSERT_TRUE(WPADHostLoadScriptText(taps, nullptr));
        GamepadInputWii::Instance()->Init();
    }
    void TapFrame() {
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        Frame();
    }
    void StopTaps() { WPADHostUnloadScript(); }
    void RunStartup() {
        StartTaps();
        for (int frames = 0; !g_pGameApp->IsStartupComplete() && frames < 2000; ++frames) {
            TapFrame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        }
        StopTaps();
    }
    std::string TopName() const {
        const GameState* top = g_pGameApp->GetStack().GetTop();
        return top != nullptr ? top->GetName() : "";
    }

    HalcyrumApplication* frame = nullptr;
};

TEST_F(GameApplicationTest, StartUpChainReachesTheMainMenuThenRunsTheFullFrame) {
    EXPECT_EQ("", TopName());  // the first state is queued, created at the first update
    std::vector<std::string> tops;
    int frames = 0;
    StartTaps();
    while (!g_pGameApp->IsStartupComplete() && frames < 2000) {
        TapFrame();
        ++frames;
        const std::string top = TopName();
        if (!top.empty() && (tops.empty() || tops.back() != top)) tops.push_back(top);
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field: the Loader works, the logo video plays
    }
    StopTaps();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    EXPECT_EQ((std::vector<std::string>{"StartupState", "InstallerState", "LogoState", "ApplicationLoaderState",
                                        "MainMenuState"}),
              tops);
    EXPECT_EQ(&g_pGameApp->GetStack(), g_pGameStack);
    ASSERT_NE(nullptr, g_pGameApp->GetStateMachineScript());  // read from datafiles/definitions.dat
    EXPECT_FALSE(g_pGameApp->IsInWorkoutState());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ("MainMenuState", TopName());  // the main menu never finishes
    EXPECT_EQ(1u, g_pGameApp->GetStack().GetStates().size());
}

// Passes of the full frame counted by the script calls in the trace.
TEST_F(GameApplicationTest, ResolvedDiscErrorsAddTwoUpdatesEachWithoutNesting) {
    RunStartup();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    const TestFolder folder("game_application_trace");
    const std::string path = folder.Path("trace.txt");
    struct Row {
        int errors;
        int passes;
    };
    // 1: one pass finds a stream error of the sound system, two more follow.
    // (Errors found by several passes in a row: DvdStatusMonitorGameTest.)
    for (const Row& row : {Row{0, 1}, Row{1, 3}}) {
        ASSERT_TRUE(GameTrace::Open(path.c_str()));
        if (row.errors > 0) DvdStatusMonitor::OnSoundStreamError();
        g_pGameApp->Update(1.0f / 60.0f);
        GameTrace::Close();
        std::ifstream in(path);
        std::string line;
        int updates = 0;
        while (std::getline(in, line)) updates += line.find(" script update") != std::string::npos ? 1 : 0;
        EXPECT_EQ(row.passes, updates) << row.errors << " errors";
    }
}

// The script's exits to the system menu's screens end the update right after
// the script's "update": the stack does not take the switch it asked for.
TEST_F(GameApplicationTest, AScriptExitEndsTheUpdateAfterTheScriptsUpdate) {
    RunStartup();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(0u, g_pGameApp->GetStack().GetTaskCount());
    EXPECT_FALSE(g_pGameApp->IsFinished());
    struct Row {
        const char* native;
        OSHostExit exit;
        int status;
    };
    for (const Row& row : {Row{"LotGotoDataManagement", OSHostExit::ReturnToDataManager, 5},
                           Row{"GotoCalendar", OSHostExit::ReturnToSetting, 6}}) {
        auto* script = dynamic_cast<LuaScript*>(g_pGameApp->GetStateMachineScript());
        ASSERT_NE(nullptr, script);
        const std::string text =
            std::string("function update() PrepareState(\"MainMenuState\", \"\") ") + row.native + "() end";
        {
            ScriptCallLock lock;
            script->Load(reinterpret_cast<const unsigned char*>(text.c_str()), unsigned(text.size()));
        }
        const size_t tasks = g_pGameApp->GetStack().GetTaskCount();
        Frame();
        EXPECT_EQ(row.exit, OSHostGetExit()) << row.native;
        EXPECT_EQ(row.status, OSHostExitStatus(OSHostGetExit()));
        EXPECT_TRUE(g_pGameApp->IsFinished()) << row.native;
        // PrepareState's mark and push are still queued.
        EXPECT_EQ(tasks + 2, g_pGameApp->GetStack().GetTaskCount()) << "the stack ran after the exit";
        OSHostClearExit();
    }
}

TEST_F(GameApplicationTest, ProjectAndShaderPathAreTheSameAndSettingsAreBuiltIn) {
    EXPECT_STREQ(g_pGameApp->GetProjectPath(), g_pGameApp->GetShaderPath());
    EXPECT_STREQ("/", g_pGameApp->GetProjectPath());
    EXPECT_EQ(0, std::string(g_pGameApp->GetSettings()).rfind("<Config><Halcyrum>", 0));
    EXPECT_FALSE(g_pGameApp->IsFinished());
    g_pGameApp->SetFinished();
    EXPECT_TRUE(g_pGameApp->IsFinished());
}

// Calls still queued for the sound worker run while it stops and may read
// the localisation data: at no moment of the shut-down is the data gone
// while the sound system still exists. A watcher samples both while Exit
// runs (it can miss a short window, never report a wrong order).
TEST_F(GameApplicationTest, TheSoundStopsBeforeTheLocalisationDataIsFreed) {
    RunStartup();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    ASSERT_NE(nullptr, CSound::Main::s_pMI.load());
    ASSERT_NE(nullptr, LocaDB::Instance()->GetLocaInfo());
    std::atomic<bool> stop{false};
    std::atomic<bool> dataGoneWithSound{false};
    std::thread watcher([&] {
        while (!stop.load()) {
            // The data first: once it is gone, the sound must be gone already.
            const bool dataGone = LocaDB::Instance()->GetLocaInfo() == nullptr;
            if (dataGone && CSound::Main::s_pMI.load() != nullptr) dataGoneWithSound = true;
        }
    });
    delete frame;  // the game's Exit
    frame = nullptr;
    stop = true;
    watcher.join();
    EXPECT_FALSE(dataGoneWithSound.load()) << "the data was freed while the sound system still ran";
    EXPECT_EQ(nullptr, CSound::Main::s_pMI.load());
}

// Natives called by their script names through the state-machine script of
// the running game: each row's call, then what it changed.
TEST_F(GameApplicationTest, NativesByTheirScriptNamesReachTheGame) {
    RunStartup();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    Script* script = g_pGameApp->GetStateMachineScript();
    ASSERT_NE(nullptr, script);
    EProfile::CPlayerProfile* player = EProfile::CPlayerProfile::GetInstance();
    ASSERT_NE(nullptr, player);
    // The save banner in the test's flash folder, if there is one.
    const auto banner = [this] {
        const std::filesystem::path root = saves.Path("nand");
        if (!std::filesystem::exists(root)) return std::filesystem::path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().filename() == "banner.bin") return entry.path();
        }
        return std::filesystem::path();
    };
    struct Row {
        const char* call;
        std::function<void()> before;
        std::function<bool()> changed;
    };
    const Row rows[] = {
        {"ShowDateLotMessage()", [] {}, [] { return g_pGameApp->IsShowingDateLotMessage(); }},
        {"ClearLotMessage()", [] {}, [] { return !g_pGameApp->IsShowingDateLotMessage(); }},
        {"SetProfileGoal(\"goal_native\")", [] {},
         [player] { return std::string(player->GetGoal().id.c_str()) == "goal_native"; }},
        {"SetProfileName(\"ignored\")", [player] { player->SetNickName(String("Kim")); },
         [player] {
             EProfile::CPlayerProfile::SPlayerObject object;
             player->ToObject(object);
             const std::string name = object.name.c_str();
             return !name.empty() && name != "Kim" && name != "ignored";
         }},
        // The check repairs: save files that are not there are made.
        {"LotDeleteSaveFile()", [&] { if (!banner().empty()) std::filesystem::remove(banner()); },
         [&] { return !banner().empty() && std::filesystem::file_size(banner()) > 10; }},
        {"PauseSound()", [] { EXPECT_FALSE(CSound::Main::IsMuted()); }, [] { return CSound::Main::IsMuted(); }},
    };
    for (const Row& row : rows) {
        row.before();
        const std::string text = row.call;
        {
            ScriptCallLock lock;
            ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(text.c_str()), unsigned(text.size())))
                << row.call;
        }
        EXPECT_TRUE(row.changed()) << row.call;
    }
    CSound::Main::ResumeAll();
}

// The sound worker held by a call of the test: it runs no later call until
// the test lets it go (or a minute has passed, should the test end early).
// It sleeps on the clock, as the game's threads do, so the main thread's
// steps and waits see it asleep.
std::atomic<bool> g_workerHeld{false};
std::atomic<bool> g_releaseWorker{false};

void HoldTheWorker() {
    g_workerHeld = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!g_releaseWorker.load() && std::chrono::steady_clock::now() < limit) {
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
    g_workerHeld = false;
}

// On the main thread: lets the held worker go and moves the clock until it has.
void ReleaseTheWorker() {
    g_releaseWorker = true;
    while (g_workerHeld.load()) OSAdvanceVirtualTime(OSMillisecondsToTicks(1));
}

// A reset while the Loader runs a workout's InitAsync, caught inside the
// sound system's workout call (asleep, waiting for the worker's answer). The
// reset lets the Loader end its job before the sound object goes: a watcher
// samples both while the reset runs (it can miss a short window, never
// report a wrong order).
TEST_F(GameApplicationTest, AResetWhileAWorkoutLoadsLetsTheLoaderFinishBeforeTheSoundGoes) {
    struct ResetAfterwards {
        ~ResetAfterwards() {
            ReleaseTheWorker();
            ResetHandling::HostReset();
        }
    } resetAfterwards;
    RunStartup();
    ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    ASSERT_NE(nullptr, CSound::Main::s_pMI.load());
    GameStateStack& stack = g_pGameApp->GetStack();
    // The worker is held by the test, then the stack hands InitAsync to the
    // Loader: its workout call waits for the worker's answer. The Loader is
    // inside that call once it has the definition and no workout while a call
    // is queued behind the hold and the worker has not prepared the music.
    // Should the Loader not be seen so, that workout is loaded, popped, and
    // pushed again.
    WorkoutState* loading = nullptr;
    CSound::CSonderInterface* sound = CSound::Main::s_pMI.load();
    for (int attempt = 0; attempt < 10 && loading == nullptr; ++attempt) {
        // The worker keeps a copy of the definition it was given until the
        // workout stops: the last attempt's stop has run before this one.
        sound->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true);
        ASSERT_EQ(nullptr, sound->GetWorkout().pWorkoutInfo);
        auto* parameters = new GameStateParameters("WorkoutState");
        parameters->AddParameter("param", "demo_workout");
        g_releaseWorker = false;
        sound->SendMessageToThread(CSound::DeferCall(&HoldTheWorker), false);
        while (!g_workerHeld.load()) OSAdvanceVirtualTime(OSMillisecondsToTicks(1));
        stack.Push(parameters);
        stack.Update(1.0f / 60.0f);
        for (int ms = 0; ms < 60000 && loading == nullptr && !stack.IsLoaderIdle(); ++ms) {
            auto* pending = dynamic_cast<WorkoutState*>(stack.GetPendingState());
            if (pending != nullptr && pending->GetWorkoutInfo() != nullptr && pending->GetKelvaro() == nullptr &&
                sound->GetWorkout().pWorkoutInfo == nullptr && sound->HasCallsQueued()) {
                loading = pending;
            } else {
                OSAdvanceVirtualTime(OSMillisecondsToTicks(1));
            }
        }
        if (loading != nullptr) break;
        ReleaseTheWorker();
        stack.WaitForLoader();
        stack.Update(1.0f / 60.0f);  // the workout joins the stack
        ASSERT_EQ("WorkoutState", TopName());
        stack.Pop(stack.GetTop());
        stack.Update(1.0f / 60.0f);
        ASSERT_EQ("MainMenuState", TopName());
    }
    ASSERT_NE(nullptr, loading) << "the Loader was never seen inside the workout's sound call";
    std::atomic<bool> stop{false};
    std::atomic<bool> soundGoneWhileLoading{false};
    std::thread watcher([&] {
        while (!stop.load()) {
            // The sound first: once it is gone, the Loader must have made the workout.
            const bool soundGone = CSound::Main::s_pMI.load() == nullptr;
            if (soundGone && loading->GetKelvaro() == nullptr) soundGoneWhileLoading = true;
        }
    });
    // The worker answers a while after the reset has begun: the clean-up
    // meets the Loader still inside the call.
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_releaseWorker = true;
    });
    ResetHandling::ResetCallback();
    ResetHandling::Update();  // the game's clean-up, then the exit is recorded
    releaser.join();
    stop = true;
    watcher.join();
    EXPECT_FALSE(soundGoneWhileLoading.load()) << "the sound system went while the Loader was inside it";
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    EXPECT_EQ(nullptr, CSound::Main::s_pMI.load());
    EXPECT_TRUE(stack.IsLoaderIdle());
    EXPECT_NE(nullptr, loading->GetKelvaro());
}

// The start-up worker's sound step with RESET pressed around it: the worker
// raises the button's flag itself, then sleeps on the clock until the main
// thread's clean-up has begun (the flag is polled by the updates Init runs
// while it waits for the worker), then goes on.
class ResetAtSoundStart : public GameApplication {
public:
    explicit ResetAtSoundStart(bool afterSoundStarted) : after(afterSoundStarted) {}

    bool after;
    // The sound object the step made, and whether it was still the sound
    // system when the worker went on after the clean-up began.
    CSound::CSonderInterface* started = nullptr;
    std::atomic<bool> keptUnderTheWorker{false};

protected:
    void InitializeSound() override {
        if (after) {
            GameApplication::InitializeSound();
            started = CSound::Main::s_pMI.load();
        }
        ResetHandling::ResetCallback();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!ResetHandling::HasExited() && std::chrono::steady_clock::now() < limit) {
            OSSleepTicks(OSMillisecondsToTicks(1));
        }
        if (after) {
            keptUnderTheWorker = CSound::Main::s_pMI.load() == started;
        } else {
            GameApplication::InitializeSound();
        }
    }
};

// RESET pressed while the start-up worker starts the sound (before the sound
// object is made, and after it, before the rest of the start-up): the reset
// lets the worker end its job first, so the sound object is neither deleted
// under the worker nor made after the reset shut the sound down; Init ends
// with its view, the frame loop runs no frame and the game's Exit ends the run.
TEST_F(GameApplicationTest, AResetWhileTheStartUpStartsTheSoundLetsTheWorkerFinishFirst) {
    Stop();  // the fixture's game, started without a reset
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "after the sound object is made" : "before the sound object is made");
        ResetHandling::HostReset();
        auto* app = new ResetAtSoundStart(after);
        Start(app);  // Init: the reset is carried out while it waits for the worker
        EXPECT_TRUE(ResetHandling::HasExited());
        EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
        EXPECT_EQ(nullptr, CSound::Main::s_pMI.load()) << "a sound system outlived the reset";
        if (after) {
            EXPECT_NE(nullptr, app->started);
            EXPECT_TRUE(app->keptUnderTheWorker.load()) << "the sound went while the start-up worker was inside it";
        }
        // The worker's job ran whole: the view Init bound is there.
        RenderEngine* engine = RenderEngine::Instance();
        ASSERT_EQ(1u, engine->renderViews.size());
        ASSERT_NE(nullptr, engine->renderViews[0]);
        EXPECT_NE(nullptr, engine->renderViews[0]->viewPort);
        EXPECT_TRUE(g_pGameApp->IsFinished());
        frame->Run();  // ends at once: the console never comes back from a reset
        Stop();
        EXPECT_EQ(nullptr, CSound::Main::s_pMI.load());
    }
    ResetHandling::HostReset();
}

}  // namespace

namespace {

// Region (0 Europe, 1 America, 2 Japan, 3 unknown) and console language.
TEST(GameLanguageTest, LanguageByRegionAndConsoleLanguage) {
    struct Row {
        int region;
        int language;
        const char* expected;
    };
    const Row rows[] = {
        {0, 2, "German"},  {0, 3, "French"},   {0, 4, "Spanish"},  {0, 5, "Italian"}, {0, 1, "English"},
        {0, 6, "English"}, {0, 0, "English"},  {1, 3, "French"},   {1, 4, "Spanish"}, {1, 2, "English"},
        {2, 1, "Japanese"}, {2, 3, "Japanese"}, {3, 3, "English"},
    };
    const int savedRegion = Global::GAME_REGION;
    const int savedLanguage = HostGetOptions().language;
    for (const Row& r : rows) {
        Global::GAME_REGION = r.region;
        HostGetOptions().language = r.language;
        EXPECT_STREQ(r.expected, GetSystemLanguage().c_str()) << r.region << "/" << r.language;
    }
    Global::GAME_REGION = savedRegion;
    HostGetOptions().language = savedLanguage;
}

}  // namespace

namespace {

// Without a database every id gives the one shared empty text.
TEST(GameLocaTextTest, MissingSectionGivesTheSameEmptyTextEveryTime) {
    const String& first = GetTextForLocaId(17);
    EXPECT_STREQ("", first.c_str());
    EXPECT_EQ(&first, &GetTextForLocaId(17));
    EXPECT_EQ(&first, &GetTextForLocaId(0xFFFFFFFFul));
}

// The demo disc's database: a line by its id, the shared empty text for an
// id without a line.
TEST(GameLocaTextTest, LinesOfTheDatabaseByTheirId) {
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    FileSystem* files = FileSystem::Instance();
    files->Init();
    files->SetShortcut("[CP]", "/common");
    files->SetShortcut("[LOCADB]", "[CP]/Localization");
    LocaDB::Instance()->Init();
    EXPECT_STREQ("Start workout", GetTextForLocaId(1).c_str());
    EXPECT_STREQ("Demo class", GetTextForLocaId(4).c_str());
    EXPECT_EQ(&GetTextForLocaId(0xFFFFFFFFul), &GetTextForLocaId(999));
    EXPECT_STREQ("", GetTextForLocaId(999).c_str());
    LocaDB::Instance()->Exit();
    files->Exit();
}

}  // namespace

// The game's static initialisation has recorded its facts before any test
// runs (nothing here starts the game).
TEST(GameEnvironmentFactsTest, RecordedByStaticInitialisation) {
    const Environment* environment = Environment::Instance();
    EXPECT_STREQ("0.0.1", environment->applicationVersion.c_str());
    EXPECT_STREQ("16:00:15", environment->buildTime.c_str());
    EXPECT_STREQ("Apr 21 2011", environment->buildDate.c_str());
    EXPECT_STREQ("KvnBrantel", environment->applicationName.c_str());
}

// The facts name the disc's current directory, as the file layer reports it.
TEST(GameEnvironmentFactsTest, WorkingDirectoryIsTheDiscsCurrentOne) {
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    ASSERT_TRUE(DVDChangeDir("/common"));
    Environment::Instance()->workingDirectory = String();
    RecordEnvironmentFacts();
    EXPECT_STREQ("/common", Environment::Instance()->workingDirectory.c_str());
    EXPECT_STREQ("0.0.1", Environment::Instance()->applicationVersion.c_str());
    EXPECT_STREQ("KvnBrantel", Environment::Instance()->applicationName.c_str());
    EXPECT_STREQ("16:00:15", Environment::Instance()->buildTime.c_str());
    EXPECT_STREQ("Apr 21 2011", Environment::Instance()->buildDate.c_str());
    DVDChangeDir("/");
}

// The script's natives reach the stack through a global: it must not outlive
// the application that owns the stack.
TEST(GameApplicationStackPointerTest, GoesWithTheApplication) {
    ASSERT_EQ(nullptr, g_pGameStack);
    GameApplication* app = new GameApplication();
    app->RegisterCallbackFunctions();  // no state-machine script here: only the pointer is set
    EXPECT_EQ(&app->GetStack(), g_pGameStack);
    delete app;
    EXPECT_EQ(nullptr, g_pGameStack);
    g_pGameStack = nullptr;
}
