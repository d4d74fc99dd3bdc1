// The holder of a step's animation: what it owns and what it only references.
#include <gtest/gtest.h>

#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "workout/running/AnimationStub.h"
#include "workout/running/ExerciseStep.h"

namespace {

// The last key sits at 2.5, the same as the declared duration, which the tests read back through
// the data handle.
const char* const kClip = R"(<marrow>
  <skeleton name="Rig"><bone name="root"/></skeleton>
  <model name="Rig" skeleton="Rig"/>
  <animation name="clip" duration="2.5">
    <group name="Rig"><track bone="root"><key time="0" position="0 0 0"/><key time="2.5" position="0 1 0"/></track></group>
  </animation>
</marrow>)";

// Each test gets a freshly loaded file and the fixture keeps one reference of its own until
// TearDown. That reference keeps the file alive after a stub has let go, so its count can still be
// read.
class AnimationStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = animationtest::LoadDescription(kClip);
        ASSERT_NE(nullptr, file);
    }
    void TearDown() override {
        // A failed assertion in SetUp skips the test body but not TearDown, so the pointer can be
        // null here.
        if (file) file->RemoveReference();
    }
    MarrowFile* file = nullptr;
};

TEST(ExerciseStepTest, UnpreparedStepKeepsItsDefaults) {
    ExerciseStep step;
    EXPECT_EQ(nullptr, step.animationInfo);
    EXPECT_EQ(-1, step.sequenceIndex);
    EXPECT_EQ(-1, step.indexInSequence);
    EXPECT_FLOAT_EQ(1.0f, step.speedFactor);
    EXPECT_FLOAT_EQ(0.0f, step.beats);
    EXPECT_EQ(0, step.repetitions);
    EXPECT_FLOAT_EQ(0.0f, step.duration);
    EXPECT_EQ(nullptr, step.animationStub.cacheEntry);
    EXPECT_EQ(nullptr, step.animationStub.animationFile);
    EXPECT_EQ(nullptr, step.animationStub.animationData);
}

// The data handle keeps its own reference on the file; the stub holds one more.
TEST_F(AnimationStubTest, DestroyingReleasesDataThenTheFileReference) {
    // Counts are compared with this starting value, so the tests don't depend on how many
    // references loading leaves.
    const s32 before = file->GetReferenceCount();
    {
        AnimationStub stub;
        // Assigning the raw pointer adds no reference, yet the stub's destructor releases one.
        // Without this line the count would end at before - 1.
        file->AddReference();
        stub.animationFile = file;
        stub.SetAnimation(new AnimationData(file->GetAnimationData(0)));
        EXPECT_EQ(before + 2, file->GetReferenceCount());
        EXPECT_FLOAT_EQ(2.5f, stub.animationData->GetDuration());
    }
    EXPECT_EQ(before, file->GetReferenceCount());
}

TEST_F(AnimationStubTest, AfterDeleteAnimationOnlyTheFileReferenceIsReleased) {
    const s32 before = file->GetReferenceCount();
    // On the heap, so that the destruction falls between two checks.
    auto* stub = new AnimationStub;
    file->AddReference();
    stub->animationFile = file;
    stub->SetAnimation(new AnimationData(file->GetAnimationData(0)));
    stub->DeleteAnimation();
    EXPECT_EQ(nullptr, stub->animationData);
    // The count was before + 2; deleting the data took its handle's reference, and the one for
    // animationFile remains.
    EXPECT_EQ(before + 1, file->GetReferenceCount());
    delete stub;
    EXPECT_EQ(before, file->GetReferenceCount());
}

// A second SetAnimation replaces the first without leaking it (the sanitiser
// run would report the lost handle and its file reference).
TEST_F(AnimationStubTest, SetAnimationReplacesTheDataItOwned) {
    const s32 before = file->GetReferenceCount();
    {
        AnimationStub stub;
        // animationFile stays null in this test, so the data handle's reference is the only one
        // added.
        stub.SetAnimation(new AnimationData(file->GetAnimationData(0)));
        AnimationData* second = new AnimationData(file->GetAnimationData(0));
        stub.SetAnimation(second);
        EXPECT_EQ(second, stub.animationData);
        EXPECT_EQ(before + 1, file->GetReferenceCount());
        // If the stub deleted its old data without comparing pointers, it would destroy the object
        // it is being given and the count would drop to before.
        stub.SetAnimation(second);  // the same data again stays
        EXPECT_EQ(before + 1, file->GetReferenceCount());
    }
    EXPECT_EQ(before, file->GetReferenceCount());
}

}  // namespace
