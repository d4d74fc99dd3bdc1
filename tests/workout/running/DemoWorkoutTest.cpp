// The demo disc's workout, read through the catalogue from the disc the
// build writes, run on the sound clock: 26 s, white from 8 s to 10 s, the
// fade beginning at 7.5 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/files/FileSystem.h"
#include "base/scripting/ScriptManager.h"
#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderTime.h"
#include "sound/Main.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/running/Workout.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/trainer/Trainer.h"

namespace {

class DemoWorkoutTest : public testing::Test {
protected:
    void SetUp() override {
        DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
        FileSystem* files = FileSystem::Instance();
        files->Init();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        ScriptManager::Instance()->Init();
        SDR_set_ms_count(kStart);
        workouttest::StartSound(std::string(HALC_BINARY_DIR) + "/disc");
    }
    void TearDown() override {
        workouttest::StopSound();
        ScriptManager::Instance()->Exit();
        WorkoutManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
    }
    static constexpr unsigned kStart = 5000;
};

TEST_F(DemoWorkoutTest, TwentySixSecondsWhiteFromEightToTen) {
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    CData::WorkoutMetaInfo meta;
    ASSERT_TRUE(manager->GetWorkoutById("demo_workout", meta));
    std::unique_ptr<CData::WorkoutInfo> info(manager->LoadWorkoutInfo(meta.directory));
    ASSERT_NE(nullptr, info);
    CData::ClassInfo demoClass;
    ASSERT_TRUE(manager->GetClassById(info->classID, demoClass));

    // As the workout state does: the sound's tempo handed on to the workout.
    const float tempo = workouttest::PrepareSound(*info, demoClass);
    Workout workout(false);
    workout.BindWorkoutInfo(info.get());
    ASSERT_TRUE(workout.Init(tempo));
    EXPECT_FLOAT_EQ(120.0f, workout.GetTempo());
    EXPECT_STREQ("demo_trainer", workout.GetTrainer()->GetName().c_str());
    EXPECT_FLOAT_EQ(26.0f, workout.GetTotalDuration());
    ASSERT_EQ(5u, workout.GetSteps().size());
    EXPECT_EQ(1, workout.GetMoveSequenceCount());
    workout.Start();

    // Frames of 125 ms: the alpha and whether a fade runs at each.
    int previous = 0;
    for (unsigned ms = 0; ms <= 26000; ms += 125) {
        SDR_set_ms_count(kStart + ms);
        workout.Update(0.125f);
        const int alpha = int(workout.GetWhiteBlendColor().value & 0xFF);
        const bool fading = workout.GetWhiteBlendTimer() >= 0.0f;
        if (ms < 7500) {
            EXPECT_FALSE(fading) << ms;
            EXPECT_EQ(0, alpha) << ms;
        } else if (ms < 7875) {
            EXPECT_TRUE(fading) << ms;
            EXPECT_GT(alpha, previous) << ms;  // fading in
            EXPECT_LT(alpha, 255) << ms;
        } else if (ms < 10125) {
            EXPECT_EQ(255, alpha) << ms;  // white through the transition
        } else if (ms < 10500) {
            EXPECT_LT(alpha, previous) << ms;  // fading back
            EXPECT_GT(alpha, 0) << ms;
        } else if (ms < 26000) {
            EXPECT_FALSE(fading) << ms;
            EXPECT_EQ(0, alpha) << ms;
        }
        previous = alpha;
        if (ms == 9000) {
            EXPECT_EQ(2u, workout.GetExerciseIndex());  // the transition
        }
        if (ms == 10000) {
            EXPECT_EQ(3u, workout.GetExerciseIndex());
        }
    }
    EXPECT_TRUE(workout.IsFinished());
    EXPECT_EQ(5u, workout.GetExerciseIndex());
    workout.Exit();
}

}  // namespace
