// A step's speed factor from the length of its animation, on a generated
// trainer whose animation halctool built.
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/AnimationData.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "tests/workout/trainer/TrainerTestSupport.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/Workout.h"

namespace {

class WorkoutAnimationTest : public workouttest::WorkoutFixture {};

TEST_F(WorkoutAnimationTest, OneAnimationLoopPerRepetition) {
    trainertest::GameFiles files;
    trainergen::Options options;
    options.name = "tt_trainer";
    options.textured = false;
    trainertest::WriteTrainer(disc, options);
    // A plain file is decoded while the workout loads.
    trainertest::Build(disc, "wii/Animations/clip.mrw", trainergen::WaveXml(options, "clip", 2.5f));

    // 2 beats x 8 at 120 per minute: 8 s, 1 s per repetition, the 2.5 s clip
    // played 2.5 times as fast; at 60 per minute twice as long, 1.25.
    auto info = workouttest::MakeDefinition(0.0f, {{"s", {{"clip", 2, 8}, {"missing", 2, 8}}}});
    info->trainer = "tt_trainer";
    struct row {
        float Bpm, Duration, Speed;
    };
    for (const row& r : {row{120.0f, 8.0f, 2.5f}, row{60.0f, 16.0f, 1.25f}}) {
        Workout w(false);
        w.BindWorkoutInfo(info.get());
        ASSERT_TRUE(w.Init(r.Bpm));
        const ExerciseStep& step = *w.GetSteps()[0];
        ASSERT_NE(nullptr, step.animationStub.animationData);
        EXPECT_FLOAT_EQ(2.5f, step.animationStub.animationData->GetDuration());
        EXPECT_FLOAT_EQ(r.Duration, step.duration);
        EXPECT_FLOAT_EQ(r.Speed, step.speedFactor);
        EXPECT_EQ(nullptr, w.GetSteps()[1]->animationStub.animationData);
        EXPECT_FLOAT_EQ(1.0f, w.GetSteps()[1]->speedFactor);
        w.Exit();
    }
}

}  // namespace
