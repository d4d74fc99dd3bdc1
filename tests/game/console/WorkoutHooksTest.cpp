// The program links the workout's upward calls to the UI and the disc monitor.
#include <gtest/gtest.h>

#include <string>

#include "game/console/DvdStatusMonitor.h"
#include "platform/dvd/DVD.h"
#include "ui/CMain.h"
#include "ui/DataProviderMgr.h"
#include "ui/ScriptInterface.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutHooks.h"

namespace {

TEST(WorkoutHooksTest, GameAndUiInstallTheirCalls) {
    EXPECT_EQ(&CVesk::ScriptInterface::BroadcastCommand, WorkoutHooks::broadcastCommand);
    EXPECT_EQ(&DvdStatusMonitor::CheckErrorWithDummyIO, WorkoutHooks::checkErrorWithDummyIO);
    CVesk::CMain::Instance()->ClearBroadcasts();
    WorkoutHooks::BroadcastCommand("notify", "msg_new_beat");
    const auto broadcasts = CVesk::CMain::Instance()->GetBroadcasts();
    ASSERT_EQ(1u, broadcasts.size());
    EXPECT_STREQ("notify", broadcasts[0].command.c_str());
    ASSERT_EQ(1u, broadcasts[0].parameters.size());
    EXPECT_STREQ("msg_new_beat", broadcasts[0].parameters[0].c_str());
    CVesk::CMain::Instance()->ClearBroadcasts();
    // The probe reads the demo disc's file and returns: the disc answers.
    const std::string previousRoot = DVDGetRoot();
    DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
    WorkoutHooks::CheckErrorWithDummyIO();
    DVDSetRoot(previousRoot.c_str());
}

}  // namespace

namespace {

// Clearing reads what the results keep of the workout: a real one is handed on.
TEST(WorkoutHooksTest, UiHoldsTheWorkoutTheSceneElementHandsOn) {
    ASSERT_NE(nullptr, WorkoutHooks::setCurrentWorkout);
    Workout workout(false);
    WorkoutHooks::SetCurrentWorkout(&workout);
    EXPECT_EQ(&workout, DataProviderMgr::Instance()->GetCurrentWorkout());
    WorkoutHooks::SetCurrentWorkout(nullptr);
    EXPECT_EQ(nullptr, DataProviderMgr::Instance()->GetCurrentWorkout());
}

}  // namespace
