// The workout scene element: the level it chooses, what it hands the data
// providers and the catalogue while a workout runs and after Exit, and an
// element without a workout that stays harmless, and its pause: the camera
// stands while the workout's own update and the time line go on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/AnimationSampler.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "sound/CSound_Functor.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/data/CameraInfo.h"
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

// A workout whose Init fails (no definition) leaves the element built
// without it: the providers and the catalogue hear of no workout, the level
// and the time line are there, and nothing is read through the workout.
TEST_F(KelvaroTest, AWorkoutWhoseInitFailsLeavesTheElementWithoutOne) {
    Kelvaro element;
    element.Init(nullptr, 0.0f);
    EXPECT_EQ(nullptr, element.GetWorkout());
    ASSERT_NE(nullptr, element.GetTimeLine());
    EXPECT_TRUE(element.GetTimeLine()->GetEntries().empty());
    ASSERT_NE(nullptr, element.GetLevel());
    EXPECT_EQ(std::vector<const Workout*>{nullptr}, handed);
    EXPECT_EQ(nullptr, WorkoutManager::Instance()->currentWorkout.load());
    EXPECT_TRUE(element.IsWorkoutFinished());
    EXPECT_EQ(nullptr, element.GetCurrentCameraController());
    element.StartWorkout();
    element.Update(1.0f / 60.0f);
    element.Render2d();
    element.Render3d();
    element.Exit();
    EXPECT_EQ(nullptr, element.GetTimeLine());
    EXPECT_EQ(nullptr, element.GetLevel());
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

// A workout of one 40 s step with a trainer and one camera shot travelling
// along x for its whole length.
class KelvaroPauseTest : public KelvaroTest {
protected:
    void SetUp() override {
        KelvaroTest::SetUp();
        files = std::make_unique<trainertest::GameFiles>();
        trainergen::Options options;
        options.name = "tt_trainer";
        options.textured = false;
        trainertest::WriteTrainer(disc, options);
        const char* const rig = R"(<marrow>
  <skeleton name="CameraRig"><bone name="root"/><bone name="camera" parent="root" scale="35 1 1"/></skeleton>
  <model name="CameraRig" skeleton="CameraRig"/>
</marrow>)";
        trainertest::Build(disc, "wii/Cameras/cameraSkeleton.mrw", rig);
        trainertest::Build(disc, "wii/Cameras/geoCameraMarker.mrw", rig);
        trainertest::Build(disc, "wii/Cameras/move_cams/shot.mrw", R"(<marrow>
  <animation name="shot" duration="2">
    <group name="CameraRig"><track bone="camera">
      <key time="0" position="0 1 4" scale="35 1 1"/><key time="2" position="2 1 4" scale="35 1 1"/>
    </track></group>
  </animation>
</marrow>)");
        info = workouttest::MakeDefinition(120.0f, {{"s", {{"a", 2, 40}}}});
        info->trainer = "tt_trainer";
        auto* shot = new CData::CameraInfo;
        shot->start = 0.0f;
        shot->duration = 40.0f;
        shot->repetition = 1;
        shot->folder = "move_cams";
        shot->fileName = "shot.mrw";
        info->cameras.push_back(shot);
    }
    void TearDown() override {
        files.reset();
        KelvaroTest::TearDown();
    }
    // The sound worker has run everything sent to it.
    static void SoundSettled() {
        CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(&CSound::Empty), true);
    }

    std::unique_ptr<trainertest::GameFiles> files;
    std::unique_ptr<CData::WorkoutInfo> info;
};

// Paused, the workout still updates each frame: it notices the music's
// clock standing, and when the clock is let run beneath the paused workout
// its time follows; the time line counts on. Only the camera stands, and
// travels on once the workout resumes.
TEST_F(KelvaroPauseTest, PauseHoldsTheCameraWhileTheWorkoutAndTimeLineUpdate) {
    Kelvaro element;
    element.Init(info.get(), 0.0f);
    Workout* workout = element.GetWorkout();
    ASSERT_NE(nullptr, workout);
    ASSERT_NE(nullptr, element.GetCurrentCameraController());
    const float& shotClock = element.GetCurrentCameraController()->GetSampler()->clock;
    PrepareClock(*info);
    ClockAt(0);
    element.StartWorkout();
    ClockAt(500);
    element.Update(0.5f);
    ASSERT_FLOAT_EQ(0.5f, workout->GetTime());
    ASSERT_FALSE(workout->IsClockStopped());
    const float moving = shotClock;
    ASSERT_GT(moving, 0.0f);
    const float blink = element.GetTimeLine()->GetBlinkTimer();

    // The pause freezes the music's clock: the workout's update finds it standing.
    workout->Pause(true);
    SoundSettled();
    ClockAt(1000);
    element.Update(0.5f);
    EXPECT_FLOAT_EQ(0.5f, workout->GetTime());
    EXPECT_TRUE(workout->IsClockStopped());
    EXPECT_FLOAT_EQ(moving, shotClock);
    EXPECT_FLOAT_EQ(blink - 0.5f, element.GetTimeLine()->GetBlinkTimer());

    // The music runs on under the paused workout: its time follows, the
    // camera still stands.
    CSound::Main::Resume();
    SoundSettled();
    ClockAt(1500);
    element.Update(0.5f);
    EXPECT_FLOAT_EQ(1.0f, workout->GetTime());
    EXPECT_FALSE(workout->IsClockStopped());
    EXPECT_FLOAT_EQ(moving, shotClock);
    EXPECT_FLOAT_EQ(blink - 1.0f, element.GetTimeLine()->GetBlinkTimer());

    workout->Pause(false);
    SoundSettled();
    ClockAt(2000);
    element.Update(0.5f);
    EXPECT_FLOAT_EQ(1.5f, workout->GetTime());
    EXPECT_GT(shotClock, moving);
    element.Exit();
}

}  // namespace
