// The disc-error monitor inside the game on the demo disc: an error during a
// workout restores what it silenced, tells the menus and keeps the workout
// paused, each resolved error adds two updates (no deeper than two levels),
// and a fitness test's song starts over.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/files/FileSystem.h"
#include "base/input/GamepadInputWii.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/RenderDevice.h"
#include "engine/frame/HalcyrumApplication.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateParameters.h"
#include "game/GameStateStack.h"
#include "game/GameTrace.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/ResetHandling.h"
#include "game/console/ForceFeedback.h"
#include "game/console/WiiPointer.h"
#include "game/video/VornVideo.h"
#include "platform/audio/AudioHost.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/wpad/WPADHost.h"
#include "sound/Main.h"
#include "ui/CMain.h"
#include "platform/usbcam/CAM.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

#include "tests/game/GameFixtures.h"

namespace {

// Stands for a running workout (the game asks the top state's name); the
// drive fails during its first `failing` updates, the sound system reports a
// stream error during its first `streamErrors`.
int gDvdGameUpdates = 0;
int gDvdGameFailing = 0;
int gDvdGameStreamErrors = 0;

class DvdGameWorkoutState : public gametest::PlainState {
public:
    const char* GetName() const override { return "WorkoutState"; }
    void Update(float dt) override {
        GameState::Update(dt);
        if (gDvdGameUpdates < gDvdGameFailing) DVDInjectError(DVD_STATE_NO_DISK);
        if (gDvdGameUpdates < gDvdGameStreamErrors) DvdStatusMonitor::OnSoundStreamError();
        ++gDvdGameUpdates;
    }
};

// The disc comes back at the loop's third frame, and the file system's check
// of it has answered: that answer comes from the drive's thread, on the wall
// clock here (no frame settles the threads inside one update), so left to it
// the next pass might still find the old status on some runs.
void DvdGameClearAtFrame2(unsigned, unsigned frame) {
    if (frame != 2) return;
    DVDInjectError(DVD_STATE_END);
    FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
}

class DvdStatusMonitorGameTest : public gametest::HeadlessGameTest {
protected:
    DvdStatusMonitorGameTest() : HeadlessGameTest("dvd_monitor_game") {}
    void SetUp() override {
        GameStateFactory::Instance()->Register(String("DvdGameWorkoutState"),
                                               &FactoryRegister<GameState, DvdGameWorkoutState>::CreateInstance,
                                               &FactoryRegister<GameState, DvdGameWorkoutState>::Clone);
        CAMHostAttach(0);  // found by the start-up's camera search
        ASSERT_NO_FATAL_FAILURE(StartGame());
        DvdStatusMonitor::HostSetFrameHook(&DvdGameClearAtFrame2);
    }
    void TearDown() override {
        gDvdGameFailing = gDvdGameStreamErrors = 0;
        DvdStatusMonitor::HostSetFrameHook(nullptr);
        DVDInjectError(DVD_STATE_END);
        StopGame();
        CAMHostReset();
        FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
        RestoreHost();
    }
    void RunStartup() {
        // Untouched, the reminder's 21 s and the logos' 13 s: about 2,050 frames.
        for (int frames = 0; !g_pGameApp->IsStartupComplete() && frames < 3000; ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field, as the host's retrace
        }
        ASSERT_TRUE(g_pGameApp->IsStartupComplete());
    }
    void RunStartupAndPushTheWorkout() {
        ASSERT_NO_FATAL_FAILURE(RunStartup());
        g_pGameApp->GetStack().Push(new GameStateParameters("DvdGameWorkoutState"));
        for (int frames = 0; frames < 500 && !g_pGameApp->IsInWorkoutState(); ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field, as the host's retrace
        }
        ASSERT_TRUE(g_pGameApp->IsInWorkoutState());
        Frame();
    }
    // A field of time and of mixed sound, no frame of the game.
    static void SoundField() {
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        AudioHostStep(17);
    }
    // A frame with its field of time and of mixed sound, as the host runs it.
    static void FrameWithSound() {
        Frame();
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
        AudioHostStep(17);
    }
    static int RecoveredNotices() {
        int told = 0;
        for (const CVesk::CMain::Broadcast& b : CVesk::CMain::Instance()->GetBroadcasts()) {
            told += std::strcmp(b.command.c_str(), "notify") == 0 && !b.parameters.empty() &&
                    std::strcmp(b.parameters[0].c_str(), "msg_recovered_from_dvd_error") == 0;
        }
        return told;
    }

};

TEST_F(DvdStatusMonitorGameTest, AnErrorInAWorkoutRestoresTellsTheMenusAndAddsTwoUpdates) {
    ASSERT_NO_FATAL_FAILURE(RunStartupAndPushTheWorkout());
    WiiPointer::isEnabled = true;
    struct Row {
        int failing;  // passes that find the disc gone
        int updates;  // passes of one frame's update
        int notices;
        int streamErrors = 0;  // passes that meet a stream error
    };
    // One error: two more passes. Three in a row: each found error adds two,
    // level by level: 1 + 2 + 2 + 2. A stream error at every pass: the
    // extras of the second level ask for no more, 1 + 2 + 4.
    for (const Row& row : {Row{0, 1, 0}, Row{1, 3, 1}, Row{3, 7, 3}, Row{0, 7, 7, 50}}) {
        CVesk::CMain::Instance()->ClearBroadcasts();
        gDvdGameUpdates = 0;
        gDvdGameFailing = row.failing;
        gDvdGameStreamErrors = row.streamErrors;
        const std::string path = folder.Path("trace.txt");
        ASSERT_TRUE(GameTrace::Open(path.c_str()));
        g_pGameApp->Update(1.0f / 60.0f);
        GameTrace::Close();
        std::ifstream in(path);
        std::string line, traced;
        int errors = 0;
        while (std::getline(in, line)) {
            traced += line + "\n";
            errors += line.find(" dvd-error 1") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(row.failing, errors) << traced;
        EXPECT_EQ(row.updates, gDvdGameUpdates) << row.failing << " failing, stream errors " << row.streamErrors;
        EXPECT_EQ(row.notices, RecoveredNotices()) << row.failing << "\n" << traced;
        EXPECT_TRUE(WiiPointer::isEnabled);
        EXPECT_FLOAT_EQ(1.0f, CSound::Main::GetMasterVolume());
        EXPECT_FALSE(g_pGameApp->IsFinished());
    }
}

// What the loop silenced, seen at its second frame; the disc comes back at
// its third.
struct DvdSilenced {
    bool seen = false;
    bool muted = false;
    float masterVolume = -1.0f;
    bool rumble = true;
    bool camera = true;
    bool pointer = true;
    float videoVolume = -1.0f;
};
DvdSilenced gDvdInside;
const VornVideo* gDvdVideo = nullptr;
// A video of the demo disc with its sound track.
const char* const kDvdGameVideo = "[PFP]/Videos/Logo_Mendrel_NTSC_SD.vrn";
std::atomic<int> gDvdSongs{0};

void DvdGameSeeInside(unsigned entry, unsigned frame) {
    if (frame == 1) {
        gDvdInside.seen = true;
        gDvdInside.muted = CSound::Main::IsMuted();
        gDvdInside.masterVolume = CSound::Main::GetMasterVolume();
        gDvdInside.rumble = ForceFeedback::Instance()->isMasterEnabled;
        gDvdInside.camera = UsbCamera::Instance()->IsEnabled();
        gDvdInside.pointer = WiiPointer::isEnabled;
        gDvdInside.videoVolume = gDvdVideo != nullptr ? gDvdVideo->GetVolume() : -1.0f;
    }
    DvdGameClearAtFrame2(entry, frame);
}
void DvdGameCountSong(CSound::SPublicSong) { ++gDvdSongs; }

// Outside a workout, with the camera's picture on, rumble allowed and a video
// playing with its sound: inside the loop all are silenced; afterwards the
// video has its sound again, the pointer is back, rumble comes back with the
// next frame, the camera's picture stays off. The sound resumes, with the
// playlist's next song, unless it was muted before: then only the voice
// resumes and the sound stays muted.
TEST_F(DvdStatusMonitorGameTest, AnErrorInTheMenusSilencesInsideTheLoopAndRestoresAfter) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    ASSERT_FALSE(g_pGameApp->IsInWorkoutState());
    DvdStatusMonitor::HostSetFrameHook(&DvdGameSeeInside);
    CSound::Main::RegisterOnSongChanged(&DvdGameCountSong);
    VornVideo video;
    ASSERT_TRUE(video.Open(kDvdGameVideo, false, true));
    gDvdVideo = &video;
    for (const bool mutedBefore : {false, true}) {
        // The menu's song has started and plays on.
        for (int frames = 0; frames < 60; ++frames) FrameWithSound();
        ASSERT_TRUE(UsbCamera::Instance()->IsFound());
        UsbCamera::Instance()->SetEnabled(true);
        WiiPointer::isEnabled = true;
        ASSERT_TRUE(ForceFeedback::Instance()->isMasterEnabled);
        ASSERT_EQ(1.0f, video.GetVolume());
        if (mutedBefore) CSound::Main::PauseAll();
        gDvdInside = DvdSilenced();
        gDvdSongs = 0;

        DVDInjectError(DVD_STATE_NO_DISK);
        ASSERT_TRUE(DvdStatusMonitor::Update()) << mutedBefore;
        ASSERT_TRUE(gDvdInside.seen) << mutedBefore;
        EXPECT_TRUE(gDvdInside.muted) << mutedBefore;
        EXPECT_EQ(0.0f, gDvdInside.masterVolume) << mutedBefore;
        EXPECT_FALSE(gDvdInside.rumble) << mutedBefore;
        EXPECT_FALSE(gDvdInside.camera) << mutedBefore;
        EXPECT_FALSE(gDvdInside.pointer) << mutedBefore;
        EXPECT_EQ(0.0f, gDvdInside.videoVolume) << mutedBefore;

        EXPECT_EQ(mutedBefore, CSound::Main::IsMuted());
        EXPECT_EQ(1.0f, CSound::Main::GetMasterVolume()) << mutedBefore;
        EXPECT_EQ(1.0f, video.GetVolume()) << mutedBefore;
        EXPECT_TRUE(WiiPointer::isEnabled) << mutedBefore;
        EXPECT_FALSE(UsbCamera::Instance()->IsEnabled()) << mutedBefore;
        EXPECT_FALSE(ForceFeedback::Instance()->isMasterEnabled) << "until the next frame " << mutedBefore;
        for (int frames = 0; frames < 30; ++frames) FrameWithSound();
        EXPECT_TRUE(ForceFeedback::Instance()->isMasterEnabled) << mutedBefore;
        EXPECT_EQ(mutedBefore ? 0 : 1, gDvdSongs.load()) << "songs started after the loop, muted before: "
                                                         << mutedBefore;
        if (mutedBefore) CSound::Main::ResumeAll();
    }
    gDvdVideo = nullptr;
}

// A stream error while a workout's state is on top with its clock not yet
// started (resuming then restarts no song): the disc answers at once, and
// only a fitness test's song starts over.
TEST_F(DvdStatusMonitorGameTest, ResolvedInAFitnessTestTheCurrentSongStartsOver) {
    ASSERT_NO_FATAL_FAILURE(RunStartup());
    CSound::Main::RegisterOnSongChanged(&DvdGameCountSong);
    gDvdSongs = 0;
    GameStateStack& stack = g_pGameApp->GetStack();
    auto* parameters = new GameStateParameters("WorkoutState");
    parameters->AddParameter("param", "demo_workout");
    stack.Push(parameters);
    // The state joins the stack, never updated: its workout does not start.
    for (int i = 0; i < 50 && !g_pGameApp->IsInWorkoutState(); ++i) {
        stack.Update(1.0f / 60.0f);
        stack.WaitForLoader();
    }
    ASSERT_TRUE(g_pGameApp->IsInWorkoutState());
    // The workout's first song has started.
    for (int i = 0; i < 300 && gDvdSongs.load() == 0; ++i) SoundField();
    ASSERT_LT(0, gDvdSongs.load());
    for (int i = 0; i < 60; ++i) SoundField();
    CData::WorkoutMetaInfo* meta = WorkoutManager::Instance()->AccessWorkoutById(String("demo_workout"));
    ASSERT_NE(nullptr, meta);
    const int category = meta->fitnessTestCategory;
    for (const bool fitnessTest : {false, true}) {
        meta->fitnessTestCategory = fitnessTest ? 0 : -1;
        gDvdSongs = 0;
        DvdStatusMonitor::OnSoundStreamError();
        ASSERT_TRUE(DvdStatusMonitor::Update());
        for (int i = 0; i < 60; ++i) SoundField();
        EXPECT_EQ(fitnessTest ? 1 : 0, gDvdSongs.load()) << "fitness test: " << fitnessTest;
    }
    meta->fitnessTestCategory = category;
}

}  // namespace
