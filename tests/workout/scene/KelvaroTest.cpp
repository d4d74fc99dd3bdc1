// The workout scene element: the level it chooses, what it hands the data
// providers and the catalogue while a workout runs and after Exit, and an
// element without a workout that stays harmless.
#include <gtest/gtest.h>

#include <vector>

#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/TimeLine.h"
#include "workout/running/Workout.h"
#include "workout/running/WorkoutHooks.h"
#include "workout/scene/Kelvaro.h"

namespace {

TEST(KelvaroLevelTest, WorkoutsOwnEnvironmentElseItsClasses) {
    struct Row {
        const char* Workout;
        const char* Class;
        const char* Level;
    };
    const Row rows[] = {
        {"beach", "forest", "beach"},
        {"", "forest", "forest"},
        {"beach", "", "beach"},
        {"", "", ""},  // an unknown class and no environment: the empty name
    };
    for (const Row& row : rows) {
        CData::WorkoutInfo info;
        info.environment = row.Workout;
        CData::ClassInfo classInfo;
        classInfo.environment = row.Class;
        EXPECT_STREQ(row.Level, Kelvaro::ChooseLevelName(info, classInfo).c_str()) << row.Workout << "/" << row.Class;
    }
}

TEST(KelvaroEmptyTest, WithoutAWorkoutNothingIsReadThroughIt) {
    Kelvaro element;
    EXPECT_TRUE(element.IsWorkoutFinished());
    EXPECT_EQ(nullptr, element.GetCurrentCameraController());
    EXPECT_STREQ("", element.GetWorkoutID().c_str());
    element.StartWorkout();
    element.RestartWorkout();
    element.Update(1.0f / 60.0f);
    element.VfxPreRender();
    element.RenderTrainer();
    element.Render2d();
    element.Render3d();
    element.Exit();
    EXPECT_EQ(nullptr, element.GetWorkout());
}

std::vector<const Workout*> handed;
// What the script natives would read at each hand-over.
std::vector<const Workout*> nativesSaw;
void RecordHanded(const Workout* workout) {
    handed.push_back(workout);
    nativesSaw.push_back(WorkoutManager::Instance()->WithCurrentWorkout([](const Workout* w) { return w; }));
}

class KelvaroTest : public workouttest::WorkoutFixture {
protected:
    void SetUp() override {
        WorkoutFixture::SetUp();
        handed.clear();
        nativesSaw.clear();
        WorkoutHooks::setCurrentWorkout = &RecordHanded;
    }
    void TearDown() override {
        WorkoutHooks::setCurrentWorkout = nullptr;
        WorkoutManager::Instance()->currentWorkout = nullptr;
        WorkoutFixture::TearDown();
    }
};

TEST_F(KelvaroTest, InitHandsTheWorkoutOnAndExitWithdrawsIt) {
    auto info = workouttest::MakeDefinition(120.0f, {{"main", {{"wave", 2, 4}}}});
    Kelvaro element;
    element.Init(info.get(), 0.0f);
    Workout* workout = element.GetWorkout();
    ASSERT_NE(nullptr, workout);
    ASSERT_NE(nullptr, element.GetTimeLine());
    ASSERT_NE(nullptr, element.GetLevel());
    EXPECT_EQ(std::vector<const Workout*>{workout}, handed);
    EXPECT_EQ(workout, WorkoutManager::Instance()->currentWorkout.load());
    EXPECT_STREQ("test_workout", element.GetWorkoutID().c_str());
    EXPECT_FLOAT_EQ(120.0f, workout->GetTempo());
    // Four repetitions of two beats at 120: 4 s, and the time line knows it.
    EXPECT_FLOAT_EQ(4.0f, workout->GetTotalDuration());
    EXPECT_EQ(1u, element.GetTimeLine()->GetEntries().size());
    EXPECT_FALSE(element.IsWorkoutFinished());

    element.Exit();
    EXPECT_EQ((std::vector<const Workout*>{workout, nullptr}), handed);
    // Withdrawn from the natives before the data providers let it go and it is deleted.
    EXPECT_EQ(nullptr, nativesSaw.back());
    EXPECT_EQ(nullptr, WorkoutManager::Instance()->currentWorkout.load());
    EXPECT_EQ(nullptr, element.GetWorkout());
    EXPECT_EQ(nullptr, element.GetTimeLine());
    EXPECT_EQ(nullptr, element.GetLevel());
    EXPECT_TRUE(element.IsWorkoutFinished());
    EXPECT_STREQ("", element.GetWorkoutID().c_str());
}

TEST_F(KelvaroTest, TempoGivenWinsOverTheBaseTempo) {
    auto info = workouttest::MakeDefinition(120.0f, {{"main", {{"wave", 2, 4}}}});
    Kelvaro element;
    element.Init(info.get(), 60.0f);
    ASSERT_NE(nullptr, element.GetWorkout());
    EXPECT_FLOAT_EQ(60.0f, element.GetWorkout()->GetTempo());
    EXPECT_FLOAT_EQ(8.0f, element.GetWorkout()->GetTotalDuration());
    element.Exit();
}

TEST_F(KelvaroTest, FinishedWhenTheClockReachesTheEndAndTheUpdateGoesOn) {
    auto info = workouttest::MakeDefinition(120.0f, {{"main", {{"wave", 2, 4}}}});
    Kelvaro element;
    element.Init(info.get(), 0.0f);
    PrepareClock(*info);
    ClockAt(0);
    element.StartWorkout();
    ClockAt(2000);
    element.Update(1.0f / 60.0f);
    EXPECT_FALSE(element.IsWorkoutFinished());
    EXPECT_FLOAT_EQ(2.0f, element.GetWorkout()->GetTime());
    ClockAt(4500);
    element.Update(1.0f / 60.0f);
    EXPECT_TRUE(element.IsWorkoutFinished());
    ClockAt(5000);
    element.Update(1.0f / 60.0f);  // the level, camera and time line only
    EXPECT_TRUE(element.IsWorkoutFinished());
    element.Exit();
}

}  // namespace
