// The demo disc's workout, read through the catalogue from the disc the
// build writes, run on the sound clock: 26 s, white from 8 s to 10 s, the
// fade beginning at 7.5 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/WorkoutCamera.h"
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

// The demo trainer from its archive, its class's wave from the class's
// archive through "[ANIM]": all four steps share the one packed file's cache
// entry, and a step change fades over the settings' quarter second, 15
// frames of 1/60 s.
TEST_F(DemoWorkoutTest, TrainerWavesThroughTheFourStepsWithQuarterSecondFades) {
    trainertest::GameFiles gameFiles;
    DataFileSystem::Instance()->Init();
    FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    FileSystem::Instance()->SetShortcut("[ANIM]", "[PFP]/Animations");
    CData::WorkoutMetaInfo meta;
    ASSERT_TRUE(manager->GetWorkoutById("demo_workout", meta));
    std::unique_ptr<CData::WorkoutInfo> info(manager->LoadWorkoutInfo(meta.directory));
    ASSERT_NE(nullptr, info);
    CData::ClassInfo demoClass;
    ASSERT_TRUE(manager->GetClassById(info->classID, demoClass));
    const float tempo = workouttest::PrepareSound(*info, demoClass);
    Workout workout(false);
    workout.BindWorkoutInfo(info.get());
    ASSERT_TRUE(workout.Init(tempo));
    Trainer& trainer = *workout.GetTrainer();
    ASSERT_NE(nullptr, trainer.GetModel());
    EXPECT_EQ(4u, trainer.GetModel()->meshes.size());
    EXPECT_FLOAT_EQ(0.25f, trainer.GetSettings().animationBlendTime);
    const auto& steps = workout.GetSteps();
    ASSERT_EQ(5u, steps.size());
    EXPECT_EQ(1u, trainer.GetAnimationLoader().GetCacheEntryCount());
    for (size_t i : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(trainer.GetAnimationLoader().FindCacheEntry(String("wave")), steps[i]->animationStub.cacheEntry) << i;
    }
    EXPECT_EQ(nullptr, steps[2]->animationStub.cacheEntry);  // the white fade
    // The camera shot looks at the trainer's chest.
    ASSERT_EQ(1u, workout.GetCameras().size());
    EXPECT_EQ(2, workout.GetCameras()[0]->boneIndex);

    workout.Start();
    int fadeFrames = 0;
    bool changed = false;
    for (int frame = 1; frame <= 60 * 6; ++frame) {
        SDR_set_ms_count(kStart + unsigned(frame * 1000 / 60));
        workout.Update(1.0f / 60.0f);
        const TrainerAnimationLoader& loader = trainer.GetAnimationLoader();
        if (loader.GetCurrentStep() == steps[1]) {
            changed = true;
            if (loader.GetLastControl() != nullptr) ++fadeFrames;
        }
        if (changed && loader.GetCurrentStep() == steps[0]) ADD_FAILURE() << frame;
    }
    EXPECT_TRUE(changed);
    // Destroyed in the 15th frame after the change: 14 frames with both.
    EXPECT_GE(fadeFrames, 14);
    EXPECT_LE(fadeFrames, 15);
    workout.Exit();
    DataFileSystem::Instance()->Exit();
}

}  // namespace
