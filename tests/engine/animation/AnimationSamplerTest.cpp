// Samplers, controls, masks and poses on a three-bone rig: the control list,
// start times, loops, root motion, blending by weight and by mask, and poses
// shared by reference.
#include <gtest/gtest.h>

#include "base/math/Matrix4.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/ModelData.h"
#include "engine/animation/TrackMask.h"
#include "engine/animation/WorldPose.h"
#include "engine/render/Transformation.h"
#include "tests/engine/animation/AnimationTestSupport.h"

namespace {

// root -> arm -> hand, 1 apart along x. "move" (2 s): the root travels
// 0 -> 4 in x, the arm rises 0 -> 2 in y. "far" holds the arm at z 4 and the
// hand at z 7; "near" holds the arm at z 2; "cow" animates another model.
const char* const Rig = R"(<marrow>
  <skeleton name="Rig">
    <bone name="root"/>
    <bone name="arm" parent="root" position="1 0 0"/>
    <bone name="hand" parent="arm" position="1 0 0"/>
  </skeleton>
  <model name="Rig" skeleton="Rig"/>
  <animation name="move" duration="2">
    <group name="RIG">
      <track bone="root"><key time="0" position="0 0 0"/><key time="2" position="4 0 0"/></track>
      <track bone="arm"><key time="0" position="1 0 0"/><key time="2" position="1 2 0"/></track>
    </group>
  </animation>
  <animation name="far" duration="1">
    <group name="Rig">
      <track bone="arm"><key time="0" position="1 0 4"/></track>
      <track bone="hand"><key time="0" position="1 0 7"/></track>
    </group>
  </animation>
  <animation name="near" duration="1">
    <group name="Rig"><track bone="arm"><key time="0" position="1 0 2"/></track></group>
  </animation>
  <animation name="cow" duration="1">
    <group name="Cow"><track bone="arm"><key time="0" position="9 9 9"/></track></group>
  </animation>
</marrow>)";

// Each test gets its own copy of the rig file, read anew in SetUp, so nothing a test does to the
// file or its handles reaches the next one.
class AnimationSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarrowUtil::Init();
        file = animationtest::LoadDescription(Rig);
        ASSERT_NE(file, nullptr);
        model = file->GetModelData(0);
        // The indices follow the order of the animations in Rig, so adding or moving one there
        // shifts the numbers here.
        move = file->GetAnimationData(0);
        far = file->GetAnimationData(1);
        near = file->GetAnimationData(2);
        cow = file->GetAnimationData(3);
    }
    // TearDown runs even when the ASSERT in SetUp has failed, which is why file may still be null.
    // The handles are emptied before the reference is dropped, so none of them outlives the file's
    // data.
    void TearDown() override {
        model = ModelData();
        move = far = near = cow = AnimationData();
        if (file) file->RemoveReference();
    }

    static Vector3 Position(const LocalPose& pose, u32 bone) {
        Transformation t;
        pose.GetBoneTransformation(bone, t);
        return t.GetTranslation();
    }
    // Sets the sampler's clock, and leaves it set, then samples into a fresh pose so that nothing
    // remains from an earlier call. Bone 1 is the arm; its position is relative to the root, (1,
    // 0, 0) at rest.
    Vector3 SampleArm(AnimationSampler& sampler, f32 clock) {
        LocalPose pose(3);
        sampler.clock = clock;
        sampler.SampleAnimations(pose);
        return Position(pose, 1);
    }

    MarrowFile* file = nullptr;
    ModelData model;
    AnimationData move, far, near, cow;
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

}  // namespace

TEST_F(AnimationSamplerTest, NewestControlFirstAndStoppingRelinks) {
    AnimationSampler sampler(model), other(model);
    AnimationControl* first = sampler.PlayAnimation(move, nullptr);
    AnimationControl* second = sampler.PlayAnimation(far, nullptr);
    EXPECT_EQ(sampler.GetFirstControl(), second);
    EXPECT_EQ(second->GetNext(), first);
    EXPECT_EQ(first->GetNext(), nullptr);
    EXPECT_EQ(second->GetSampler(), &sampler);

    AnimationControl* foreign = other.PlayAnimation(move, nullptr);
    // StopAnimation takes the pointer by reference and nulls it when it stops the control. A copy
    // is passed so that foreign still holds the address to compare with.
    AnimationControl* kept = foreign;
    sampler.StopAnimation(kept);  // not one of ours
    EXPECT_EQ(kept, foreign);
    EXPECT_EQ(sampler.GetFirstControl(), second);
    EXPECT_EQ(other.GetFirstControl(), foreign);

    // The older control is the tail of the list, so the newer one's link has to become null.
    sampler.StopAnimation(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(sampler.GetFirstControl(), second);
    EXPECT_EQ(second->GetNext(), nullptr);
    // A null pointer is accepted and changes nothing. It needs a variable because the parameter is
    // a non-const reference.
    AnimationControl* none = nullptr;
    sampler.StopAnimation(none);
    sampler.StopAnimation(second);
    EXPECT_EQ(sampler.GetFirstControl(), nullptr);
}

TEST_F(AnimationSamplerTest, ControlDefaultsAndDurations) {
    AnimationSampler sampler(model);
    AnimationControl* c = sampler.PlayAnimation(move, nullptr);
    EXPECT_EQ(c->GetSpeed(), 1.0f);
    EXPECT_EQ(c->GetWeight(), 1.0f);
    EXPECT_EQ(c->GetLoopCount(), 1);
    EXPECT_EQ(c->GetLocalDuration(), 2.0f);
    EXPECT_EQ(move.GetDuration(), 2.0f);
    c->SetLoopCount(3);
    c->SetSpeed(-2.0f);
    // Three loops of 2 s at speed -2 last 3 * 2 / 2 = 3 s: the sign of the speed does not make the
    // duration negative.
    EXPECT_FLOAT_EQ(c->GetDuration(), 3.0f);
    // A loop count of 0 means looping without end, reported as a huge duration.
    c->SetLoopCount(0);
    EXPECT_GT(c->GetDuration(), 1e20f);
    c->SetLocalClock(0.75f);
    EXPECT_EQ(c->GetLocalClock(), 0.75f);
}

TEST_F(AnimationSamplerTest, ControlStartsAtItsBeginningWheneverItStarts) {
    AnimationSampler sampler(model);
    // The clock is set before PlayAnimation because the control starts at the sampler's current
    // clock: 5 is then local time 0, and 6 is 1 s into the 2 s track, where the arm has risen to y
    // 1.
    sampler.clock = 5.0f;
    sampler.PlayAnimation(move, nullptr);
    ExpectNear(SampleArm(sampler, 5.0f), Vector3(1, 0, 0), "first frame at 5");
    ExpectNear(SampleArm(sampler, 6.0f), Vector3(1, 1, 0), "halfway at 6");
}

TEST_F(AnimationSamplerTest, LastPassHoldsItsLastFrame) {
    AnimationSampler sampler(model);
    AnimationControl* c = sampler.PlayAnimation(move, nullptr);
    // At clock 3 the single 2 s pass is over. Wrapping round would give local time 1 and y 1;
    // holding the end gives y 2, and the loop index stays 0.
    ExpectNear(SampleArm(sampler, 3.0f), Vector3(1, 2, 0), "held");
    EXPECT_EQ(c->GetLoopIndex(), 0);
}

TEST_F(AnimationSamplerTest, RootMotionIsTakenOut) {
    AnimationSampler sampler(model);
    sampler.PlayAnimation(move, nullptr);
    LocalPose local(3);
    WorldPose world(3);
    sampler.clock = 1.0f;
    // This overload fills the local pose and builds the world pose from it in one call.
    sampler.SampleAnimations(local, world);
    Transformation root;
    local.GetBoneTransformation(0, root);
    ExpectNear(root.GetTranslation(), Vector3(0, 0, 0), "root position");
    EXPECT_EQ(root.GetRotation(), Quaternion());
    ExpectNear(Position(local, 1), Vector3(1, 1, 0), "arm");
    Matrix4 hand;
    world.GetBoneMatrix(2, hand);
    // At 1 s the root's track stands at x 2. With that taken out the hand is at arm (1, 1, 0) plus
    // its own (1, 0, 0), so (2, 1, 0); left in, x would be 4.
    ExpectNear(hand * Vector3(0, 0, 0), Vector3(2, 1, 0), "hand in the world");
    // The same world pose built separately.
    WorldPose built(3);
    sampler.BuildWorldPose(local, built);
    Matrix4 again;
    built.GetBoneMatrix(2, again);
    EXPECT_EQ(again, hand);
}

TEST_F(AnimationSamplerTest, BlendingByWeightWithTheRestBelowTheThreshold) {
    const struct {
        f32 a, b, z;
    } cases[] = {{0.5f, 0.5f, 3.0f}, {0.3f, 0.3f, 3.0f}, {1.0f, 0.0f, 4.0f}, {0.05f, 0.05f, 1.5f}};
    for (const auto& c : cases) {
        // A new sampler for each case keeps the controls of earlier cases out of the blend.
        AnimationSampler sampler(model);
        sampler.PlayAnimation(far, nullptr)->SetWeight(c.a);
        sampler.PlayAnimation(near, nullptr)->SetWeight(c.b);
        EXPECT_NEAR(SampleArm(sampler, 0.0f).z, c.z, 1e-4f) << c.a << " " << c.b;
    }
}

TEST_F(AnimationSamplerTest, MaskedControlAndMaskedCombine) {
    // Weight 0 for all three bones, then 1 for the arm. The control keeps the mask's address, not
    // a copy, so the mask must outlive the sampler that uses it.
    TrackMask armOnly(0.0f, 3);
    armOnly.SetBoneWeight(1, 1.0f);
    {
        AnimationSampler sampler(model);
        sampler.PlayAnimation(far, &armOnly);
        EXPECT_EQ(sampler.GetFirstControl()->GetMask(), &armOnly);
        LocalPose pose(3);
        sampler.SampleAnimations(pose);
        ExpectNear(Position(pose, 1), Vector3(1, 0, 4), "arm moved");
        ExpectNear(Position(pose, 2), Vector3(1, 0, 0), "hand at rest");
    }
    // With no control playing, sampling yields the model's rest pose, which serves as the base.
    AnimationSampler rest(model), farSampler(model);
    farSampler.PlayAnimation(far, nullptr);
    LocalPose base(3), other(3);
    rest.SampleAnimations(base);
    farSampler.SampleAnimations(other);
    // The weights are for this pose, then for the other. Where the mask is 0 the bone keeps its
    // own value, even though this pose's weight is 0.
    base.Combine(other, 0.0f, 1.0f, &armOnly);
    ExpectNear(Position(base, 1), Vector3(1, 0, 4), "arm from the other pose");
    ExpectNear(Position(base, 2), Vector3(1, 0, 0), "hand unchanged");
    // Without a mask every bone blends: the hand's z is 0.5 * 0 + 0.5 * 7 = 3.5.
    base.Combine(other, 0.5f, 0.5f, nullptr);
    ExpectNear(Position(base, 2), Vector3(1, 0, 3.5f), "hand half way");
    LocalPose small(2);
    small.Combine(other, 1.0f, 1.0f, nullptr);  // different bone counts: nothing
    // A new pose starts with its bones at the origin, not at the model's rest position, where the
    // arm would be at x 1.
    ExpectNear(Position(small, 1), Vector3(0, 0, 0), "untouched");
}

// The animation has no track group for this model: the control is listed
// and can be stopped, but moves nothing.
TEST_F(AnimationSamplerTest, AnimationOfAnotherModelTargetsNothing) {
    EXPECT_FALSE(cow.HasTrackGroupForModel(model));
    EXPECT_TRUE(move.HasTrackGroupForModel(model));  // "RIG": any case
    AnimationSampler sampler(model);
    AnimationControl* c = sampler.PlayAnimation(cow, nullptr);
    ASSERT_NE(c, nullptr);
    // A control without a matching track group has no resource, so callers must expect null here.
    EXPECT_EQ(c->GetResource(), nullptr);
    EXPECT_EQ(sampler.GetFirstControl(), c);
    ExpectNear(SampleArm(sampler, 0.5f), Vector3(1, 0, 0), "rest");
    AnimationControl* second = sampler.PlayAnimation(near, nullptr);
    EXPECT_EQ(second->GetNext(), c);
    // The control without tracks must not take a share of the weight: averaged in at z 0, it would
    // pull the arm down to z 1.
    ExpectNear(SampleArm(sampler, 0.5f), Vector3(1, 0, 2), "the other control alone");
    sampler.StopAnimation(c);
    EXPECT_EQ(second->GetNext(), nullptr);
}

TEST_F(AnimationSamplerTest, PoseBonesReadAndWritten) {
    LocalPose pose(3);
    Transformation t;
    t.SetTranslation(Vector3(1, 2, 3));
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); adding the translation (1, 2, 3) gives
    // the (1, 3, 3) expected below.
    t.SetRotation(Quaternion(Vector3(0, 0, 1), float(M_PI / 2)));
    pose.SetBoneTransformation(1, t);
    Transformation back;
    pose.GetBoneTransformation(1, back);
    ExpectNear(back.GetTranslation(), Vector3(1, 2, 3), "translation");
    EXPECT_NEAR(back.GetRotation().z, t.GetRotation().z, 1e-6f);
    Matrix4 m;
    pose.GetBoneMatrix(1, m);
    ExpectNear(m * Vector3(1, 0, 0), Vector3(1, 3, 3), "matrix");
    // m still holds bone 1's matrix, so the check shows that an index outside the pose writes the
    // identity rather than leaving the output alone.
    pose.GetBoneMatrix(9, m);  // outside the pose
    EXPECT_EQ(m, Matrix4::IDENTITY);
    pose.SetBoneTransformation(9, t);
}

TEST_F(AnimationSamplerTest, AnimatedModelSharesGivenPoses) {
    LocalPose* local = new LocalPose(3);
    WorldPose* world = new WorldPose(3);
    AnimatedModel* animated = model.CreateAnimatedModel(local, world);
    // One reference is the test's own from new, the other is taken by the animated model.
    EXPECT_EQ(local->GetReferenceCount(), 2);
    EXPECT_EQ(world->GetReferenceCount(), 2);
    EXPECT_EQ(animated->GetLocalPose(), local);
    // Given null, the model makes its own poses, sized to the skeleton's three bones.
    AnimatedModel* own = model.CreateAnimatedModel(nullptr, nullptr);
    EXPECT_EQ(own->GetLocalPose()->GetBoneCount(), 3u);
    animated->PlayAnimation(move, nullptr);
    // Update advances the clock by the step and samples into the local pose by itself: after 1 s
    // of move the arm is at y 1.
    animated->Update(1.0f);
    EXPECT_EQ(animated->clock, 1.0f);
    ExpectNear(Position(*local, 1), Vector3(1, 1, 0), "the shared pose was sampled");
    delete animated;
    delete own;
    // Deleting the animated model gives back only its own reference, so the poses live on until
    // the test releases them below.
    EXPECT_EQ(local->GetReferenceCount(), 1);
    EXPECT_EQ(world->GetReferenceCount(), 1);
    local->RemoveReference();
    world->RemoveReference();
}
