// The game application's frame, step by step, on the demo disc: what runs in
// which order in the stripped-down frame, the full frame and while the HOME
// menu shows, read from the run's trace, into which a recording state and a
// recording event listener write their own lines; what the asynchronous
// start-up leaves behind; and a reset or power-off ending the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/scripting/Script.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/RenderDevice.h"
#include "engine/frame/HalcyrumApplication.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameTrace.h"
#include "game/console/ForceFeedback.h"
#include "game/console/HomeButton.h"
#include "game/console/InputMapperGame.h"
#include "game/console/LotTrcError.h"
#include "game/console/ResetHandling.h"
#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/Evt_Pause_Workout.h"
#include "game/events/IEvent.h"
#include "game/events/IEventListener.h"
#include "game/script/ApplicationNatives.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPADHost.h"
#include "profile/PlayerProfile.h"
#include "sound/Main.h"
#include "ui/CMain.h"
#include "workout/camera/UsbCamera.h"

#include "tests/game/GameFixtures.h"

namespace {

// Writes each of its calls into the trace, with the system-message key that
// is current at that moment.
class FrameRecState : public gametest::PlainState {
public:
    const char* GetName() const override { return "FrameRecState"; }
    void Update(float dt) override {
        GameState::Update(dt);
        GameTrace::Line(std::string("rec Update ") + LotTrcError::GetErrorCode());
    }
    void Render() const override { GameTrace::Line(std::string("rec Render ") + LotTrcError::GetErrorCode()); }
    void PrePresent() const override { GameTrace::Line(std::string("rec PrePresent ") + LotTrcError::GetErrorCode()); }
};

class FrameTestEvent : public IEvent {
public:
    const EventType& GetType() const override { return ms_Type; }
    static const EventType ms_Type;
};
const EventType FrameTestEvent::ms_Type("FrameTestEvent");

class RecordingListener : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override {
        GameTrace::Line(std::string("heard ") + event.GetType().GetName().c_str());
        return false;
    }
};

class GameApplicationFrameTest : public gametest::HeadlessGameTest {
protected:
    GameApplicationFrameTest() : HeadlessGameTest("game_application_frame") {}
    void SetUp() override {
        GameStateFactory::Instance()->Register(String("FrameRecState"),
                                               &FactoryRegister<GameState, FrameRecState>::CreateInstance,
                                               &FactoryRegister<GameState, FrameRecState>::Clone);
        ASSERT_NO_FATAL_FAILURE(StartGame());
        tracePath = folder.Path("trace.txt");
        EventMgr::Instance()->RegisterListener(&listener, FrameTestEvent::ms_Type);
    }
    void TearDown() override {
        GameTrace::Close();
        EventMgr::Instance()->UnRegisterListener(&listener, FrameTestEvent::ms_Type);
        StopGame();
        CAMHostReset();  // a camera a test plugged in
        // Queued events outlive the application in the manager.
        while (!EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit)) {
        }
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        RestoreHost();
        std::remove(tracePath.c_str());
    }

    // Without a timeline of the test's own, A is tapped every 30 frames so
    // that the strap reminder and the logos go as soon as they take a button;
    // the taps end with the start-up.
    void RunStartup() {
        const bool skipping = !WPADHostHasScript();
        if (skipping) {
            std::string taps;
            for (int frame = 30; frame < 2000; frame += 30) {
                taps += std::to_string(frame) + " 0 a\n" + std::to_string(frame + 1) + " 0 none\n";
            }
            ASSERT_TRUE(WPADHostLoadScriptText(taps, nullptr));
        }
        for (int frames = 0; !g_pGameApp->IsStartupComplete() && frames < 2000; ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field: the Loader works, the logo video plays
        }
        if (skipping) WPADHostUnloadScript();
        ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    }
    // Pushes the recording state and runs frames until it is on top.
    void PushRecordingState() {
        g_pGameApp->GetStack().Push(new GameStateParameters("FrameRecState"));
        for (int frames = 0; frames < 500 && TopName() != "FrameRecState"; ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        }
        ASSERT_EQ("FrameRecState", TopName());
        Frame();  // the event of its push is delivered
    }
    std::string TopName() const {
        const GameState* top = g_pGameApp->GetStack().GetTop();
        return top != nullptr ? top->GetName() : "";
    }
    void StartRecording() { ASSERT_TRUE(GameTrace::Open(tracePath.c_str())); }
    // The texts of the trace's lines since StartRecording.
    std::vector<std::string> StopRecording() {
        GameTrace::Close();
        std::vector<std::string> texts;
        std::ifstream in(tracePath);
        std::string line;
        while (std::getline(in, line)) {
            const size_t first = line.find(' ');
            const size_t second = line.find(' ', first + 1);
            texts.push_back(line.substr(second + 1));
        }
        return texts;
    }
    // The camera plugged in before the start-up (the search looks in the
    // first seconds after Init), then its picture on as the script's
    // "EnableCamera" turns it on.
    void StartupWithCameraOn() {
        CAMHostAttach(0);
        ASSERT_NO_FATAL_FAILURE(RunStartup());
        ASSERT_TRUE(UsbCamera::Instance()->IsFound());
        LuaEnableCamera(true);
        Frame();
        ASSERT_TRUE(UsbCamera::Instance()->IsEnabled());
        ASSERT_TRUE(UsbCamera::Instance()->IsOpen());
    }
    void QueueTestEvent() { ASSERT_TRUE(EventMgr::Instance()->QueueEvent(new FrameTestEvent())); }
    void ExpectPressEndsTheRun(void (*press)(), OSHostExit expected);

    RecordingListener listener;
    std::string tracePath;
};

using Lines = std::vector<std::string>;

// The lines without those of the demo script's message dialog, which opens
// over the main menu for the system message these tests set (and reads its
// text and buttons from the script as it starts).
Lines WithoutMessageDialog(const Lines& lines) {
    Lines kept;
    for (const std::string& line : lines) {
        if (line.rfind("panel ", 0) == 0 || line == "event PanelLoadCompleted" ||
            line.rfind("script onPanelLoaded", 0) == 0 || line.rfind("bridge ", 0) == 0) {
            continue;
        }
        kept.push_back(line);
    }
    return kept;
}

// The broadcasts so far, without the demo music's own song changes: those come
// from the sound worker's ticks when the music moves on, which these frames do
// not step (headless, the worker ticks only for a step or for work handed to it).
std::vector<CVesk::CMain::Broadcast> Told() {
    std::vector<CVesk::CMain::Broadcast> told;
    for (const CVesk::CMain::Broadcast& b : CVesk::CMain::Instance()->GetBroadcasts()) {
        const bool music = b.parameters.size() >= 2 && std::strcmp(b.parameters[0].c_str(), "msg_song_changed") == 0 &&
                           std::strcmp(b.parameters[1].c_str(), "Ondravel") == 0;
        if (!music) told.push_back(b);
    }
    return told;
}

// Before the main menu: the stack, the states' layers and the start-up
// chain, but no script, no events and no system message cleared early.
TEST_F(GameApplicationFrameTest, StrippedDownFrameRunsTheStatesOnlyAndDeliversNoEvents) {
    // Not a state of the start-up chain.
    g_pGameApp->GetStack().Push(new GameStateParameters("FrameRecState"));
    for (int frames = 0; frames < 2000 && TopName() != "FrameRecState"; ++frames) {
        Frame();
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    }
    ASSERT_EQ("FrameRecState", TopName());
    QueueTestEvent();
    StartRecording();
    for (int i = 0; i < 2; ++i) Frame();
    // The start-up chain goes on beside it (its states' lines): only the
    // recording state's layers run, no script and no event.
    Lines lines;
    for (const std::string& line : StopRecording()) {
        if (line.rfind("rec ", 0) == 0 || line.rfind("script", 0) == 0 || line.rfind("event", 0) == 0) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ((Lines{"rec Update ", "rec PrePresent ", "rec Render ", "rec Update ", "rec PrePresent ", "rec Render "}),
              lines);
    EXPECT_FALSE(g_pGameApp->IsStartupComplete());
    // The script is not called before start-up completes, so a workout never
    // stops dimming here.
    EXPECT_TRUE(g_pGameApp->IsDimmingAllowed());
}

// After start-up: script, events, stack; then the states' 2D layers, then
// the picture; the system message set during the update lives until the
// picture is drawn.
TEST_F(GameApplicationFrameTest, FullFrameRunsScriptThenEventsThenStatesAndClearsTheMessageAfterRendering) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    ASSERT_NO_FATAL_FAILURE(PushRecordingState());
    QueueTestEvent();
    g_pGameApp->SetShowDateLotMessage(true);
    ForceFeedback::Instance()->DisableUntilUpdate();
    StartRecording();
    Frame();
    const Lines lines = WithoutMessageDialog(StopRecording());
    EXPECT_EQ((Lines{"script update", "heard FrameTestEvent", "rec Update Lot_noe_first_startup_01",
                     "rec PrePresent Lot_noe_first_startup_01", "rec Render Lot_noe_first_startup_01"}),
              lines);
    EXPECT_STREQ("", LotTrcError::GetErrorCode());
    // Rumble was allowed again by the frame's update.
    EXPECT_FALSE(ForceFeedback::Instance()->isDisabledUntilUpdate);
    EXPECT_TRUE(ForceFeedback::Instance()->isMasterEnabled);

    // Both messages wanted: the date message is set last and wins; the
    // clock's alone shows once the date message is cleared.
    EProfile::CPlayerProfile::GetInstance()->clockBehind = true;
    StartRecording();
    Frame();
    g_pGameApp->SetShowDateLotMessage(false);
    Frame();
    const Lines later = WithoutMessageDialog(StopRecording());
    EXPECT_EQ((Lines{"script update", "rec Update Lot_noe_first_startup_01", "rec PrePresent Lot_noe_first_startup_01",
                     "rec Render Lot_noe_first_startup_01", "script update", "rec Update Lot_noe_profile_01",
                     "rec PrePresent Lot_noe_profile_01", "rec Render Lot_noe_profile_01"}),
              later);
    EProfile::CPlayerProfile::GetInstance()->clockBehind = false;
}

// Opening: one last update with no time, then the game stands still; the
// states' layers are drawn in the first presented frame only. Closing: one
// update of 1/60 s, the menus are told, the frame runs again.
TEST_F(GameApplicationFrameTest, HomeMenuStopsTheGameAndDrawsTheLayersOnlyInItsFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    ASSERT_NO_FATAL_FAILURE(PushRecordingState());
    HomeButton* home = g_pGameApp->GetHomeButton();
    ASSERT_TRUE(home->isEnabled);  // the main menu enabled it
    // A pause asked for before the menu opened must not act afterwards.
    ASSERT_TRUE(EventMgr::Instance()->QueueEvent(new Evt_Pause_Workout(true)));
    QueueTestEvent();
    g_pGameApp->SetShowDateLotMessage(true);

    StartRecording();
    home->Show();
    EXPECT_TRUE(g_pGameApp->IsHomeMenuOpen());
    EXPECT_EQ(0.0f, CSound::Main::GetMasterVolume());
    EXPECT_TRUE(CSound::Main::IsMuted());
    const Lines opening = WithoutMessageDialog(StopRecording());
    // The menu's trace line, then the last update delivered the test event;
    // the pause request was gone.
    EXPECT_EQ((Lines{"hbm open", "script update", "heard FrameTestEvent", "rec Update Lot_noe_first_startup_01"}),
              opening);
    EXPECT_FALSE(g_pGameApp->IsGamePaused());

    QueueTestEvent();
    StartRecording();
    Frame();
    Frame();
    Frame();
    const Lines open = StopRecording();
    // No script, events, states' updates or pictures; one layer pass.
    EXPECT_EQ((Lines{"rec PrePresent Lot_noe_first_startup_01"}), open);

    CVesk::CMain::Instance()->ClearBroadcasts();
    home->state = HomeButton::STATE_READY;
    StartRecording();
    g_pGameApp->OnHomeButtonEvent(HomeButton::EVENT_CLOSED);
    const Lines closing = StopRecording();
    EXPECT_FALSE(g_pGameApp->IsHomeMenuOpen());
    EXPECT_EQ(1.0f, CSound::Main::GetMasterVolume());
    EXPECT_FALSE(CSound::Main::IsMuted());
    EXPECT_EQ((Lines{"script update", "heard FrameTestEvent", "rec Update Lot_noe_first_startup_01"}), closing);
    const std::vector<CVesk::CMain::Broadcast> told = Told();
    ASSERT_EQ(1u, told.size());
    EXPECT_STREQ("notify", told[0].command.c_str());
    ASSERT_EQ(1u, told[0].parameters.size());
    EXPECT_STREQ("msg_home_menu_closed", told[0].parameters[0].c_str());

    // The frame after the close draws the picture its layers complete (the
    // menu's frames drew none) before them, then the next frame's as always.
    StartRecording();
    Frame();
    const Lines after = StopRecording();
    EXPECT_EQ((Lines{"script update", "rec Update Lot_noe_first_startup_01", "rec Render Lot_noe_first_startup_01",
                     "rec PrePresent Lot_noe_first_startup_01", "rec Render Lot_noe_first_startup_01"}),
              after);
    StartRecording();
    Frame();
    EXPECT_EQ((Lines{"script update", "rec Update Lot_noe_first_startup_01", "rec PrePresent Lot_noe_first_startup_01",
                     "rec Render Lot_noe_first_startup_01"}),
              StopRecording());
}

// The camera picture goes off in the menu's first presented frame (and its
// device closes), and stays off after the menu closes until it is enabled
// again.
TEST_F(GameApplicationFrameTest, HomeMenuSwitchesTheCameraPictureOffUntilItIsEnabledAgain) {
    ASSERT_NO_FATAL_FAILURE(StartupWithCameraOn());
    UsbCamera* camera = UsbCamera::Instance();
    HomeButton* home = g_pGameApp->GetHomeButton();
    home->Show();
    Frame();
    EXPECT_FALSE(camera->IsEnabled());
    EXPECT_FALSE(camera->IsOpen());
    home->state = HomeButton::STATE_READY;
    g_pGameApp->OnHomeButtonEvent(HomeButton::EVENT_CLOSED);
    Frame();
    Frame();
    EXPECT_FALSE(camera->IsEnabled());
    EXPECT_FALSE(camera->IsOpen());
    LuaEnableCamera(true);
    Frame();
    EXPECT_TRUE(camera->IsEnabled());
    EXPECT_TRUE(camera->IsOpen());
}

// Sound already muted when the menu opened: closing resumes the voice only.
TEST_F(GameApplicationFrameTest, HomeMenuKeepsTheSoundMutedWhenItWasMutedBefore) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    CSound::Main::PauseAll();
    g_pGameApp->GetHomeButton()->Show();
    g_pGameApp->GetHomeButton()->state = HomeButton::STATE_READY;
    g_pGameApp->OnHomeButtonEvent(HomeButton::EVENT_CLOSED);
    EXPECT_TRUE(CSound::Main::IsMuted());
    EXPECT_EQ(1.0f, CSound::Main::GetMasterVolume());
}

// In the menus only remote 0 plays; with no remote at all the player is
// asked for one, every frame until one connects.
TEST_F(GameApplicationFrameTest, OutsideExerciseASecondRemoteIsDisconnectedAndAMissingOneIsReported) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    const u32 before = WPADHostGetDisconnectCount(1);
    ASSERT_TRUE(WPADHostLoadScriptText("0 1 none 0 0\n", nullptr));
    Frame();
    EXPECT_EQ(before + 1, WPADHostGetDisconnectCount(1));
    EXPECT_STREQ("", LotTrcError::GetErrorCode());

    ASSERT_TRUE(WPADHostLoadScriptText("0 0 none 0 0 dev=253\n0 1 none 0 0 dev=253\n", nullptr));
    for (int i = 0; i < 2; ++i) {
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        g_pGameApp->Update(1.0f / 60.0f);
        EXPECT_STREQ("Lot_noe_cont_10", LotTrcError::GetErrorCode()) << i;
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        g_pGameApp->PrePresent();
        g_pGameApp->Render();
        lock.Unlock();
        EXPECT_STREQ("", LotTrcError::GetErrorCode()) << i;
    }
    WPADHostUnloadScript();
}

// A running workout keeps a second remote; with none at all the player is
// asked for one there too (the workout would run on unseen), every frame.
TEST_F(GameApplicationFrameTest, InARunningWorkoutAMissingRemoteIsReportedAndASecondOneStays) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    Script* script = g_pGameApp->GetStateMachineScript();
    ASSERT_NE(nullptr, script);
    const char running[] = "function isWorkoutRunning() return true end";
    ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(running), sizeof running - 1));
    g_pGameApp->GetStack().Push(new GameStateParameters("WorkoutState"));
    for (int frames = 0; frames < 500 && TopName() != "WorkoutState"; ++frames) {
        Frame();
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    }
    ASSERT_EQ("WorkoutState", TopName());
    const u32 before = WPADHostGetDisconnectCount(1);
    ASSERT_TRUE(WPADHostLoadScriptText("0 1 none 0 0\n", nullptr));
    Frame();
    Frame();
    EXPECT_FALSE(g_pGameApp->IsDimmingAllowed());
    EXPECT_EQ(before, WPADHostGetDisconnectCount(1));

    ASSERT_TRUE(WPADHostLoadScriptText("0 0 none 0 0 dev=253\n0 1 none 0 0 dev=253\n", nullptr));
    for (int i = 0; i < 2; ++i) {
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        g_pGameApp->Update(1.0f / 60.0f);
        EXPECT_STREQ("Lot_noe_cont_10", LotTrcError::GetErrorCode()) << i;
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        g_pGameApp->PrePresent();
        g_pGameApp->Render();
        lock.Unlock();
    }
    WPADHostUnloadScript();
}

// The screen may dim, and the remotes point, except during a running
// workout and the credits; a system message always allows it.
TEST_F(GameApplicationFrameTest, DimmingFollowsTheTopStateTheScriptAndSystemMessages) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    Script* script = g_pGameApp->GetStateMachineScript();
    ASSERT_NE(nullptr, script);
    const char running[] = "workoutRunning = false function isWorkoutRunning() return workoutRunning end";
    ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(running), sizeof running - 1));
    auto screenMayDim = [] {
        const BOOL current = VIEnableDimming(1);
        VIEnableDimming(current);
        return current != 0;
    };
    struct Row {
        const char* state;
        bool workoutRunning;
        const char* message;
        bool allowed;
    };
    const Row rows[] = {
        {"CreditsState", false, nullptr, false},   {"WorkoutState", true, nullptr, false},
        {"WorkoutState", false, nullptr, true},    {"WorkoutState", true, "nand_02", true},
        {"CreditsState", false, "nand_02", true},  {"MainMenuState", false, nullptr, true},
    };
    for (const Row& row : rows) {
        const char* flag = row.workoutRunning ? "workoutRunning = true" : "workoutRunning = false";
        ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(flag), std::strlen(flag)));
        if (TopName() != row.state) {
            g_pGameApp->GetStack().Push(new GameStateParameters(row.state));
            for (int frames = 0; frames < 500 && TopName() != row.state; ++frames) {
                Frame();
                OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
            }
            ASSERT_EQ(row.state, TopName());
        }
        if (row.message != nullptr) LotTrcError::SetErrorCode(row.message);
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        g_pGameApp->Update(1.0f / 60.0f);
        EXPECT_EQ(row.allowed, g_pGameApp->IsDimmingAllowed()) << row.state << " " << row.workoutRunning;
        EXPECT_EQ(row.allowed, screenMayDim()) << row.state;
        EXPECT_EQ(row.allowed, WPADHostIsDpdEnabled(0)) << row.state;
        LotTrcError::SetErrorCode("");
    }
}

// What the Loader's initialisation leaves for the main thread: the script
// handed to the UI host with its ContentType table, the listeners, the
// profile, the sound options and the game's input mapper.
TEST_F(GameApplicationFrameTest, AsynchronousStartUpHandsTheScriptOnAndInstallsListenersAndOptions) {
    InputController* input = InputController::Instance();
    InputMapper* startupMapper = input->FindInputMapper("game");
    ASSERT_NE(nullptr, startupMapper);  // registered by the start-up worker
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    Script* script = g_pGameApp->GetStateMachineScript();
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(script, CVesk::CMain::Instance()->GetScript());
    const char probe[] = "function contentTypeOf(key) return ContentType[key] end";
    ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(probe), sizeof probe - 1));
    struct Row {
        const char* key;
        int value;
    };
    for (const Row& row : {Row{"Local", 0}, Row{"DLC", 1}, Row{"Extern", 2}}) {
        int value = -1;
        EXPECT_TRUE(script->Call("contentTypeOf", &value, row.key));
        EXPECT_EQ(row.value, value) << row.key;
    }
    // A second mapper replaced the start-up's under "game".
    InputMapper* gameMapper = input->FindInputMapper("game");
    EXPECT_NE(nullptr, dynamic_cast<InputMapperGame*>(gameMapper));
    EXPECT_NE(startupMapper, gameMapper);
    ASSERT_TRUE(EProfile::CPlayerProfile::IsCreated());
    EXPECT_STREQ("PROFILE0", EProfile::CPlayerProfile::GetInstance()->fileName.c_str());
    EXPECT_EQ(0.8f, CSound::Main::GetMusicVolume());  // the default options' 80 %

    // The sound worker's callbacks reach the menus as "notify" broadcasts.
    CVesk::CMain::Instance()->ClearBroadcasts();
    CSound::Main::GetOnSongChanged()(CSound::SPublicSong{"Artist", nullptr, true, true});
    CSound::Main::GetOnPlaylistAnalyzed()();
    Frame();
    const std::vector<CVesk::CMain::Broadcast> told = Told();
    ASSERT_EQ(2u, told.size());
    ASSERT_EQ(3u, told[0].parameters.size());
    EXPECT_STREQ("msg_song_changed", told[0].parameters[0].c_str());
    EXPECT_STREQ("Artist", told[0].parameters[1].c_str());
    EXPECT_STREQ("", told[0].parameters[2].c_str());
    ASSERT_EQ(1u, told[1].parameters.size());
    EXPECT_STREQ("msg_playlist_analyze_complete", told[1].parameters[0].c_str());

    // The pause listener mirrors pause requests into the application.
    ASSERT_TRUE(EventMgr::Instance()->QueueEvent(new Evt_Pause_Workout(true)));
    Frame();
    EXPECT_TRUE(g_pGameApp->IsGamePaused());
}

// Ended before any frame ran (a reset during start-up, --frames 0): the
// start-up's mapper is the registered one and is deleted exactly once.
TEST_F(GameApplicationFrameTest, ExitBeforeTheLoaderRanDeletesTheStartUpMapperOnce) {
    ASSERT_NE(nullptr, dynamic_cast<InputMapperGame*>(InputController::Instance()->FindInputMapper("game")));
    delete frame;
    frame = nullptr;
    EXPECT_EQ(nullptr, InputController::Instance()->FindInputMapper("game"));
}

// A reset or power-off ends the frame loop as the last of --frames would:
// nothing of the game runs after the exit, and Exit still runs; the camera
// picture that was on is off.
void GameApplicationFrameTest::ExpectPressEndsTheRun(void (*press)(), OSHostExit expected) {
    ASSERT_NO_FATAL_FAILURE(StartupWithCameraOn());
    press();
    StartRecording();
    EXPECT_FALSE(g_pGameApp->IsFinished());
    frame->Run();  // returns: the run ended by itself
    EXPECT_TRUE(g_pGameApp->IsFinished());
    EXPECT_EQ(expected, OSHostGetExit());
    EXPECT_FALSE(UsbCamera::Instance()->IsEnabled());  // switched off before the console goes
    EXPECT_EQ(nullptr, CSound::Main::s_pMI.load());  // the clean-up muted and shut the sound down
    delete frame;
    frame = nullptr;
    const Lines lines = StopRecording();
    // The exit's frame ran no script; the frame's end ran Exit, which ends
    // with the UI's memory peaks.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ((Lines{"exit", "pop MainMenuState"}), Lines(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(0u, lines[2].rfind("ui memory ", 0)) << lines[2];
}

TEST_F(GameApplicationFrameTest, ResetEndsTheRunAndExitStillRuns) {
    ExpectPressEndsTheRun(&OSHostPressReset, OSHostExit::Restart);
}

TEST_F(GameApplicationFrameTest, PowerOffEndsTheRunAndExitStillRuns) {
    ExpectPressEndsTheRun(&OSHostPressPower, OSHostExit::Shutdown);
}

}  // namespace
