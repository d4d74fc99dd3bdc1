// The disc-error monitor inside the game on the demo disc: an error during a
// workout restores what it silenced, tells the menus and keeps the workout
// paused, and each resolved error adds exactly two updates.
#include <gtest/gtest.h>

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
#include "game/GameTrace.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/console/ResetHandling.h"
#include "game/console/WiiPointer.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/wpad/WPADHost.h"
#include "sound/Main.h"
#include "ui/CMain.h"

#include "tests/game/GameFixtures.h"

namespace {

// Stands for a running workout (the game asks the top state's name); the
// drive fails during its first `failing` updates.
int gDvdGameUpdates = 0;
int gDvdGameFailing = 0;

class DvdGameWorkoutState : public gametest::PlainState {
public:
    const char* GetName() const override { return "WorkoutState"; }
    void Update(float dt) override {
        GameState::Update(dt);
        if (gDvdGameUpdates++ < gDvdGameFailing) DVDInjectError(DVD_STATE_NO_DISK);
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
        ASSERT_NO_FATAL_FAILURE(StartGame());
        DvdStatusMonitor::HostSetFrameHook(&DvdGameClearAtFrame2);
    }
    void TearDown() override {
        DvdStatusMonitor::HostSetFrameHook(nullptr);
        DVDInjectError(DVD_STATE_END);
        StopGame();
        FileSystem::Instance()->SetStatus(FileSystem::FILESYSTEM_STATUS_OK);
        RestoreHost();
    }
    void RunStartupAndPushTheWorkout() {
        // Untouched, the reminder's 21 s and the logos' 13 s: about 2,050 frames.
        for (int frames = 0; !g_pGameApp->IsStartupComplete() && frames < 3000; ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field, as the host's retrace
        }
        ASSERT_TRUE(g_pGameApp->IsStartupComplete());
        g_pGameApp->GetStack().Push(new GameStateParameters("DvdGameWorkoutState"));
        for (int frames = 0; frames < 500 && !g_pGameApp->IsInWorkoutState(); ++frames) {
            Frame();
            OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);  // a field, as the host's retrace
        }
        ASSERT_TRUE(g_pGameApp->IsInWorkoutState());
        Frame();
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
    };
    // One error: two more passes. Three in a row: each found error adds two,
    // counted, never nested: 1 + 2 + 2 + 2.
    for (const Row& row : {Row{0, 1, 0}, Row{1, 3, 1}, Row{3, 7, 3}}) {
        CVesk::CMain::Instance()->ClearBroadcasts();
        gDvdGameUpdates = 0;
        gDvdGameFailing = row.failing;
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
        EXPECT_EQ(row.updates, gDvdGameUpdates) << row.failing;
        EXPECT_EQ(row.notices, RecoveredNotices()) << row.failing << "\n" << traced;
        EXPECT_TRUE(WiiPointer::isEnabled);
        EXPECT_FLOAT_EQ(1.0f, CSound::Main::GetMasterVolume());
        EXPECT_FALSE(g_pGameApp->IsFinished());
    }
}

}  // namespace
