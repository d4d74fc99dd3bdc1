// A step's speed factor from the length of its animation, built by halctool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"
#include "tests/tools/ToolTestSupport.h"
#include "tests/workout/running/WorkoutTestSupport.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/Workout.h"
#include "workout/trainer/Trainer.h"

namespace {

// One bone moved over 2.5 seconds.
const char* const kClip = R"(<marrow>
  <skeleton name="Rig"><bone name="root"/></skeleton>
  <model name="Rig" skeleton="Rig"/>
  <animation name="clip" duration="2.5" timestep="0.1">
    <group name="Rig"><track bone="root"><key time="0" position="0 0 0"/><key time="2.5" position="0 1 0"/></track></group>
  </animation>
</marrow>)";

class WorkoutAnimationTest : public workouttest::WorkoutFixture {
protected:
    // The file halctool wrote, read as the engine's file (one reference).
    MarrowFile* BuildClip() {
        const auto folder = tooltest::WorkFolder("workout_clip");
        tooltest::Spit(folder / "clip.xml", kClip);
        const tooltest::run_result built = tooltest::RunHalctool("marrow build clip.xml clip.mrw", folder);
        EXPECT_EQ(0, built.Status) << built.Err;
        std::string bytes = tooltest::Slurp(folder / "clip.mrw");
        std::filesystem::remove_all(folder);
        if (bytes.empty()) return nullptr;
        marrow_file* loaded = marrow::ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
        if (loaded == nullptr) return nullptr;
        return new MarrowFile(loaded, String("clip.mrw"), marrow::GetFileInfo(loaded));
    }
};

TEST_F(WorkoutAnimationTest, OneAnimationLoopPerRepetition) {
    MarrowFile* clip = BuildClip();
    ASSERT_NE(nullptr, clip);
    ASSERT_EQ(1u, clip->GetAnimationDataCount());
    EXPECT_FLOAT_EQ(2.5f, clip->GetAnimationData(0).GetDuration());
    Trainer::HostProvideAnimation("clip", clip);
    clip->RemoveReference();

    // 2 beats x 8 at 120 per minute: 8 s, 1 s per repetition, the 2.5 s clip
    // played 2.5 times as fast; at 60 per minute twice as long, 1.25.
    auto info = workouttest::MakeDefinition(0.0f, {{"s", {{"clip", 2, 8}, {"missing", 2, 8}}}});
    struct row {
        float Bpm, Duration, Speed;
    };
    for (const row& r : {row{120.0f, 8.0f, 2.5f}, row{60.0f, 16.0f, 1.25f}}) {
        Workout w(false);
        w.BindWorkoutInfo(info.get());
        ASSERT_TRUE(w.Init(r.Bpm));
        const ExerciseStep& step = *w.GetSteps()[0];
        ASSERT_NE(nullptr, step.animationStub.animationData);
        EXPECT_FLOAT_EQ(r.Duration, step.duration);
        EXPECT_FLOAT_EQ(r.Speed, step.speedFactor);
        EXPECT_EQ(nullptr, w.GetSteps()[1]->animationStub.animationData);
        EXPECT_FLOAT_EQ(1.0f, w.GetSteps()[1]->speedFactor);
        w.Exit();
    }
    Trainer::HostClearAnimations();
}

}  // namespace
