// The runtime's semantics on trees built from descriptions: clocks and loops,
// blending by weight and mask, root motion, composites, world poses and
// skinning, each against answers worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "animation_format/MarrowSamplingExports.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "animation_format/MarrowFile.h"
#include "animation_format/writer/MarrowAnimationSamples.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "tests/animation_format/MarrowTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

using namespace marrow;

namespace {

// root -> arm -> hand, each 1 along x at rest. "move" (2 s): the root
// travels 0 -> 4 in x, the arm rises 0 -> 2 in y, the hand turns 0 -> 90
// degrees about z. "other" (1 s): the arm held at (1, 0, 4).
const char* const RigDescription = R"(<marrow>
  <skeleton name="Rig">
    <bone name="root" position="0 0 0"/>
    <bone name="arm" parent="root" position="1 0 0"/>
    <bone name="hand" parent="arm" position="1 0 0"/>
  </skeleton>
  <mesh name="Skin" members="Position Normal BoneWeights BoneIndices">
    <vertex Position="2 0 0" Normal="0 1 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="1.5 0 0" Normal="1 0 0" BoneWeights="128 127 0 0" BoneIndices="0 1 0 0"/>
    <vertex Position="1 1 0" Normal="0 0 1" BoneWeights="255 255 0 0" BoneIndices="0 7 0 0"/>
    <bind bone="hand"/>
    <bind bone="arm"/>
  </mesh>
  <model name="Rig" skeleton="Rig"><mesh name="Skin"/></model>
  <animation name="move" duration="2" timestep="0.1">
    <group name="rig">
      <track bone="root"><key time="0" position="0 0 0"/><key time="2" position="4 0 0"/></track>
      <track bone="arm"><key time="0" position="1 0 0"/><key time="2" position="1 2 0"/></track>
      <track bone="hand">
        <key time="0" position="1 0 0" orientation="0 0 0 1"/>
        <key time="2" position="1 0 0" orientation="0 0 0.70710678 0.70710678"/>
      </track>
    </group>
  </animation>
  <animation name="other" duration="1">
    <group name="Rig"><track bone="arm"><key time="0" position="1 0 4"/></track></group>
  </animation>
  <animation name="twice" duration="1">
    <group name="Rig">
      <track bone="hand"><key time="0" position="7 0 0"/></track>
      <track bone="nobody"><key time="0" position="5 5 5"/></track>
      <track bone="hand"><key time="0" position="9 0 0"/></track>
    </group>
  </animation>
</marrow>)";

class MarrowRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Through our writer and reader, so the runtime reads a loaded file in place.
        std::string error;
        Tree = BuildTreeFromDescription(RigDescription, &error);
        ASSERT_TRUE(Tree) << error;
        std::vector<u8> bytes;
        ASSERT_TRUE(WriteMarrowFile(Tree->Root, file_writer_options{}, &bytes, &error)) << error;
        Loaded = ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
        ASSERT_NE(Loaded, nullptr);
        Info = GetFileInfo(Loaded);
        ASSERT_NE(Info, nullptr);
        Model = Info->Models[0];
        Instance = MarrowInstantiateModel(Model);
        Local = MarrowNewLocalPose(3);
        World = MarrowNewWorldPose(3);
    }
    void TearDown() override {
        for (marrow_control* c : Controls) {
            MarrowFreeControl(c);
        }
        MarrowFreeModelInstance(Instance);
        MarrowFreeLocalPose(Local);
        MarrowFreeWorldPose(World);
        FreeFile(Loaded);
    }

    marrow_control* Play(s32 Animation, f32 Clock = 0.0f, marrow_track_mask* Mask = nullptr) {
        const marrow_animation* animation = Info->Animations[Animation];
        s32 group = -1;
        EXPECT_TRUE(MarrowFindTrackGroupForModel(animation, Model->Name, &group));
        marrow_controlled_animation_builder* b = MarrowBeginControlledAnimation(0.0f, animation);
        MarrowSetTrackGroupTarget(b, group, Instance);
        MarrowSetTrackGroupAccumulation(b, group, 2);
        if (Mask) {
            MarrowSetTrackGroupModelMask(b, group, Mask);
        }
        marrow_control* c = MarrowEndControlledAnimation(b);
        MarrowSetControlClock(c, Clock);
        MarrowSetControlRawLocalClock(c, 0.0f);
        Controls.push_back(c);
        return c;
    }
    const transform& Sample(f32 Clock) {
        MarrowSetModelClock(Instance, Clock);
        MarrowSampleModelAnimationsAccelerated(Instance, 3, nullptr, Local, World);
        return *MarrowGetLocalPoseTransform(Local, 1);
    }
    const transform& Bone(s32 Index) { return *MarrowGetLocalPoseTransform(Local, Index); }

    std::unique_ptr<sample_tree> Tree;
    file* Loaded = nullptr;
    marrow_file_info* Info = nullptr;
    const marrow_model* Model = nullptr;
    marrow_model_instance* Instance = nullptr;
    marrow_local_pose* Local = nullptr;
    marrow_world_pose* World = nullptr;
    std::vector<marrow_control*> Controls;
};

void ExpectVector(const f32* Actual, std::initializer_list<f32> Expected, const std::string& What) {
    s32 i = 0;
    for (f32 e : Expected) {
        EXPECT_NEAR(Actual[i], e, 1e-5f) << What << " [" << i << "]";
        ++i;
    }
}

TEST_F(MarrowRuntimeTest, VersionAndSetUp) {
    EXPECT_STREQ(MarrowGetVersionString(), "2.8.36.0");
    EXPECT_TRUE(MarrowVersionsMatch_(2, 8, 36, 0));
    EXPECT_FALSE(MarrowVersionsMatch_(2, 8, 35, 0));
    EXPECT_STREQ(MarrowGetLogMessageOriginString(FileReadingLogMessage),
                 GetLogMessageOriginString(FileReadingLogMessage));
}

// Loops both ways, clamping after the last pass, and speeds.
TEST_F(MarrowRuntimeTest, ClocksWrapWhilePassesRemainAndClampAfter) {
    struct row {
        s32 LoopCount;
        f32 Speed;
        f32 Clock;
        s32 LoopIndex;
        f32 RawLocalClock;
        // Played once, the arm rises 1 per second of local time. A looping
        // control runs the curve on into its next pass, whose first key (y 0)
        // takes the place of the last: the arm stays at 0.
        f32 ArmY;
    };
    const row rows[] = {
        {1, 1, 1.0f, 0, 1.0f, 1.0f},   {1, 1, 3.0f, 0, 3.0f, 2.0f},  // one pass: the last frame holds
        {2, 1, 3.0f, 1, 1.0f, 0.0f},   {2, 1, 5.0f, 1, 3.0f, 0.0f},  // two passes, then held
        {0, 1, 5.0f, 2, 1.0f, 0.0f},   {2, 2, 1.5f, 1, 1.0f, 0.0f},  // endless; double speed
        {0, -1, 0.5f, -1, 1.5f, 0.0f},                                // endless backwards
        {1, -1, 0.5f, 0, -0.5f, 0.0f},                                // backwards with no pass left: first frame
    };
    for (const row& r : rows) {
        marrow_control* c = Play(0);
        MarrowSetControlLoopCount(c, r.LoopCount);
        MarrowSetControlSpeed(c, r.Speed);
        const transform& arm = Sample(r.Clock);
        const std::string what = "loops " + std::to_string(r.LoopCount) + " speed " + std::to_string(r.Speed) +
                                 " at " + std::to_string(r.Clock);
        EXPECT_EQ(MarrowGetControlLoopIndex(c), r.LoopIndex) << what;
        EXPECT_NEAR(MarrowGetControlRawLocalClock(c), r.RawLocalClock, 1e-5f) << what;
        EXPECT_NEAR(arm.Position[1], r.ArmY, 1e-5f) << what;
        MarrowFreeControl(c);
        Controls.clear();
        MarrowSetModelClock(Instance, 0.0f);
    }
}

// Each wrap crosses at most 2^30 passes; an endless loop driven that far
// holds its index at the end of int32, either way, instead of overflowing.
TEST_F(MarrowRuntimeTest, AnEndlessLoopsIndexSaturatesInsteadOfOverflowing) {
    for (const f32 clock : {1e30f, -1e30f}) {
        marrow_control* c = Play(0);
        MarrowSetControlLoopCount(c, 0);
        for (s32 wrap = 0; wrap < 4; ++wrap) {
            MarrowSetControlRawLocalClock(c, clock);
            MarrowSetModelClock(Instance, 0.0f);
        }
        EXPECT_EQ(MarrowGetControlLoopIndex(c),
                  clock > 0 ? std::numeric_limits<s32>::max() : std::numeric_limits<s32>::min());
        MarrowFreeControl(c);
        Controls.clear();
    }
}

TEST_F(MarrowRuntimeTest, DurationsAndDefaults) {
    marrow_control* c = Play(0);
    EXPECT_EQ(MarrowGetControlSpeed(c), 1.0f);
    EXPECT_EQ(MarrowGetControlWeight(c), 1.0f);
    EXPECT_EQ(MarrowGetControlLoopCount(c), 1);
    EXPECT_EQ(MarrowGetControlLocalDuration(c), 2.0f);
    EXPECT_EQ(MarrowGetControlDuration(c), 2.0f);
    MarrowSetControlLoopCount(c, 3);
    MarrowSetControlSpeed(c, -0.5f);
    EXPECT_EQ(MarrowGetControlDuration(c), 12.0f);
    MarrowSetControlSpeed(c, 0.0f);
    EXPECT_EQ(MarrowGetControlDuration(c), MarrowVeryLargeDuration);
    MarrowSetControlSpeed(c, 1.0f);
    MarrowSetControlLoopCount(c, 0);
    EXPECT_EQ(MarrowGetControlDuration(c), MarrowVeryLargeDuration);
    EXPECT_TRUE(std::isfinite(MarrowGetControlDuration(c)));
    void** slots = MarrowGetControlUserDataArray(c);
    for (s32 i = 0; i < MarrowControlUserDataCount; ++i) {
        EXPECT_EQ(slots[i], nullptr);
        slots[i] = &slots[i];
    }
    EXPECT_EQ(MarrowGetControlUserDataArray(c)[3], &slots[3]);
}

TEST_F(MarrowRuntimeTest, AControlStartedLateShowsItsFirstFrameAtTheSamplersClock) {
    MarrowSetModelClock(Instance, 5.0f);
    Play(0, 5.0f);
    EXPECT_NEAR(Sample(5.0f).Position[1], 0.0f, 1e-6f);
    EXPECT_NEAR(Sample(5.5f).Position[1], 0.5f, 1e-6f);
}

TEST_F(MarrowRuntimeTest, RootMotionIsTakenOutOfBoneZero) {
    Play(0);
    Sample(1.0f);
    ExpectVector(Bone(0).Position, {0, 0, 0}, "root position");
    ExpectVector(Bone(0).Orientation, {0, 0, 0, 1}, "root orientation");
    ExpectVector(Bone(1).Position, {1, 1, 0}, "arm");
    // 45 degrees about z halfway through.
    ExpectVector(Bone(2).Orientation, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)}, "hand");
}

// Weighted average; contributions at or below 0.001 skipped; the rest
// transform fills a total weight below 0.2.
// Each bone takes the first track of its name; a track of no bone's name and
// a bone without a track change nothing.
TEST_F(MarrowRuntimeTest, ABoneTakesTheFirstTrackOfItsName) {
    Play(2);
    Sample(0.0f);
    EXPECT_EQ(Bone(2).Position[0], 7.0f);
    EXPECT_EQ(Bone(1).Position[0], 1.0f) << "the arm stays at rest";
    EXPECT_EQ(Bone(0).Position[0], 0.0f);
}

TEST_F(MarrowRuntimeTest, BlendingByWeight) {
    struct row {
        f32 MoveWeight, OtherWeight;
        f32 Arm[3];
    };
    const row rows[] = {
        {1.0f, 0.0f, {1, 1, 0}},       {0.5f, 0.5f, {1, 0.5f, 2}},   {0.3f, 0.3f, {1, 0.5f, 2}},
        {0.75f, 0.25f, {1, 0.75f, 1}}, {0.05f, 0.05f, {1, 0.25f, 1}}, {0.001f, 0.001f, {1, 0, 0}},
        {0.1f, 0.0f, {1, 0.5f, 0}},
    };
    for (const row& r : rows) {
        marrow_control* move = Play(0);
        marrow_control* other = Play(1);
        MarrowSetControlWeight(move, r.MoveWeight);
        MarrowSetControlWeight(other, r.OtherWeight);
        MarrowSetControlLoopCount(other, 0);
        const transform& arm = Sample(1.0f);
        ExpectVector(arm.Position, {r.Arm[0], r.Arm[1], r.Arm[2]},
                     "weights " + std::to_string(r.MoveWeight) + "/" + std::to_string(r.OtherWeight));
        MarrowFreeControl(move);
        MarrowFreeControl(other);
        Controls.clear();
        MarrowSetModelClock(Instance, 0.0f);
    }
}

TEST_F(MarrowRuntimeTest, AModelMaskWeighsEachBone) {
    marrow_track_mask* mask = MarrowNewTrackMask(1.0f, 3);
    MarrowSetTrackMaskBoneWeight(mask, 1, 0.0f);
    Play(0, 0.0f, mask);
    Sample(1.0f);
    ExpectVector(Bone(1).Position, {1, 0, 0}, "masked arm at rest");
    ExpectVector(Bone(2).Orientation, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)}, "hand animated");
    MarrowSetTrackMaskBoneWeight(mask, 1, 0.5f);
    Sample(1.0f);
    ExpectVector(Bone(1).Position, {1, 1, 0}, "half weight alone is the whole pose");
    MarrowFreeTrackMask(mask);
}

// Combine: w = weightNone + mask (weightAll - weightNone); orientations the
// short way round (the other's taken negated when the dot product is negative).
TEST_F(MarrowRuntimeTest, CompositeWithAMaskAndANegativeDotProduct) {
    marrow_local_pose* other = MarrowNewLocalPose(3);
    const f32 turned[4] = {0, 0, -0.70710678f, -0.70710678f};  // 90 degrees about z, far hemisphere
    for (s32 b = 0; b < 3; ++b) {
        transform* t = MarrowGetLocalPoseTransform(other, b);
        t->Flags = HasPosition | HasOrientation;
        t->Position[0] = 2.0f;
        std::memcpy(t->Orientation, turned, sizeof turned);
    }
    marrow_track_mask* mask = MarrowNewTrackMask(0.0f, 3);
    MarrowSetTrackMaskBoneWeight(mask, 1, 1.0f);
    MarrowSetTrackMaskBoneWeight(mask, 2, 0.5f);
    MarrowModulationCompositeLocalPose(Local, 0.0f, 1.0f, mask, other);
    ExpectVector(Bone(0).Position, {0, 0, 0}, "unmasked bone unchanged");
    ExpectVector(Bone(0).Orientation, {0, 0, 0, 1}, "unmasked bone unchanged");
    ExpectVector(Bone(1).Position, {2, 0, 0}, "full weight takes the other");
    ExpectVector(Bone(1).Orientation, {0, 0, 0.70710678f, 0.70710678f}, "same rotation, near hemisphere");
    ExpectVector(Bone(2).Position, {1, 0, 0}, "half way");
    ExpectVector(Bone(2).Orientation, {0, 0, std::sin(0.3926991f), std::cos(0.3926991f)}, "45 degrees");
    EXPECT_EQ(Bone(2).Flags, u32(HasPosition | HasOrientation));
    // Poses of other bone counts are left alone.
    marrow_local_pose* small = MarrowNewLocalPose(2);
    MarrowModulationCompositeLocalPose(small, 1.0f, 1.0f, nullptr, other);
    ExpectVector(MarrowGetLocalPoseTransform(small, 1)->Position, {0, 0, 0}, "other count");
    MarrowFreeLocalPose(small);
    MarrowFreeTrackMask(mask);
    MarrowFreeLocalPose(other);
}

// World = Local x Parent (row vectors); composite = InverseWorld(rest) x World.
TEST_F(MarrowRuntimeTest, WorldPosesAndComposites) {
    Play(0);
    Sample(1.0f);
    // Hand: turned 45 degrees at (1, 0, 0) from an arm at (1, 1, 0) from the root at 0.
    const f32 c = std::cos(0.7853982f), s = std::sin(0.7853982f);
    ExpectVector(MarrowGetWorldPose4x4(World, 2), {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 2, 1, 0, 1}, "hand world");
    ExpectVector(MarrowGetWorldPose4x4(World, 1), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1}, "arm world");
    // Rest world of the hand is a translation by (2, 0, 0): the composite undoes it first.
    const f32* composite = MarrowGetWorldPoseComposite4x4Array(World) + 2 * 16;
    ExpectVector(composite, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 2 - 2 * c, 1 - 2 * s, 0, 1}, "hand composite");
    // Without controls every bone rests: identity composites.
    MarrowFreeControl(Controls.back());
    Controls.clear();
    Sample(1.0f);
    for (s32 b = 0; b < 3; ++b) {
        ExpectVector(MarrowGetWorldPoseComposite4x4Array(World) + 16 * b,
                     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "rest composite " + std::to_string(b));
    }
    EXPECT_EQ(MarrowGetWorldPose4x4(World, 3), nullptr);
}

TEST_F(MarrowRuntimeTest, SkeletonRelativeTransformReadsTheCallersStride) {
    struct host_bone {
        char Name[20];
        transform Transform;
        s32 Parent;
        f32 Extra[5];
    };
    host_bone bones[3] = {};
    const skeleton& rig = *Model->Skeleton;
    for (s32 b = 0; b < 3; ++b) {
        bones[b].Transform = rig.Bones[b].Transform;
        bones[b].Parent = rig.Bones[b].ParentIndex;
    }
    f32 m[16];
    MarrowBuildSkeletonRelativeTransform(s32(sizeof(host_bone)), &bones[0].Transform, s32(sizeof(host_bone)),
                                         &bones[0].Parent, 2, m);
    ExpectVector(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1}, "hand from root");
    // A parent after its child (a damaged skeleton) ends the chain there.
    bones[1].Parent = 2;
    MarrowBuildSkeletonRelativeTransform(s32(sizeof(host_bone)), &bones[0].Transform, s32(sizeof(host_bone)),
                                         &bones[0].Parent, 2, m);
    ExpectVector(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1}, "stops at the arm");
    bones[0].Parent = 0;
    MarrowBuildSkeletonRelativeTransform(s32(sizeof(host_bone)), &bones[0].Transform, s32(sizeof(host_bone)),
                                         &bones[0].Parent, 0, m);
    ExpectVector(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "own parent");

    // All bones at once, parents first: the single form's matrices, also
    // where a damaged parent index ends a chain.
    for (const s32 parentOfArm : {rig.Bones[1].ParentIndex, s32(2)}) {
        for (s32 b = 0; b < 3; ++b) bones[b].Parent = rig.Bones[b].ParentIndex;
        bones[1].Parent = parentOfArm;
        f32 all[3 * 16];
        MarrowBuildSkeletonRelativeTransforms(s32(sizeof(host_bone)), &bones[0].Transform, s32(sizeof(host_bone)),
                                              &bones[0].Parent, 3, all);
        for (s32 b = 0; b < 3; ++b) {
            MarrowBuildSkeletonRelativeTransform(s32(sizeof(host_bone)), &bones[0].Transform, s32(sizeof(host_bone)),
                                                 &bones[0].Parent, b, m);
            EXPECT_EQ(0, std::memcmp(m, all + 16 * b, sizeof m)) << "bone " << b << ", arm's parent " << parentOfArm;
        }
    }
}

// Poses sized by a bone count come through the runtime's allocator: a pose it
// refuses is null, not the end of the program.
TEST_F(MarrowRuntimeTest, PosesTheAllocatorRefusesAreNull) {
    {
        marrow_test::refused_allocation_size refuse(16 + 1000 * sizeof(transform));
        EXPECT_EQ(MarrowNewLocalPose(1000), nullptr);
    }
    marrow_local_pose* pose = MarrowNewLocalPose(1000);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(MarrowGetLocalPoseBoneCount(pose), 1000);
    EXPECT_EQ(MarrowGetLocalPoseTransform(pose, 999)->Orientation[3], 1.0f);
    EXPECT_EQ(MarrowGetLocalPoseTransform(pose, 1000), nullptr);
    MarrowFreeLocalPose(pose);
}

// Skinning into big-endian target vertices: influences name bone binding
// slots; a slot outside the binding is skipped.
TEST_F(MarrowRuntimeTest, DeformVerticesSkinsIntoBigEndianTargets) {
    Play(0);
    Sample(1.0f);
    const marrow_mesh* mesh = Model->MeshBindings[0].Mesh;
    marrow_mesh_binding* binding = MarrowNewMeshBinding(mesh, Model->Skeleton, Model->Skeleton);
    ASSERT_EQ(MarrowGetMeshBindingBoneCount(binding), 2);
    EXPECT_EQ(MarrowGetMeshBindingFromBoneIndices(binding)[0], 2);
    EXPECT_EQ(MarrowGetMeshBindingFromBoneIndices(binding)[1], 1);
    const data_type_definition target[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                           DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};
    marrow_mesh_deformer* deformer =
        MarrowNewMeshDeformer(mesh->PrimaryVertexData->VertexType, target, MarrowDeformPositionNormal, 0);
    ASSERT_NE(deformer, nullptr);
    u8 out[3][24] = {};
    MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding),
                         MarrowGetWorldPoseComposite4x4Array(World), 3, mesh->PrimaryVertexData->Vertices, out);
    auto read = [&](s32 Vertex, s32 Component) {
        u32 bits = u32(out[Vertex][4 * Component]) << 24 | u32(out[Vertex][4 * Component + 1]) << 16 |
                   u32(out[Vertex][4 * Component + 2]) << 8 | out[Vertex][4 * Component + 3];
        f32 v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    const f32 c = std::cos(0.7853982f), s = std::sin(0.7853982f);
    // Vertex 0 on the hand at its rest origin: the hand's world origin; normal (0 1 0) turned.
    EXPECT_NEAR(read(0, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(read(0, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(read(0, 3), -s, 1e-5f);
    EXPECT_NEAR(read(0, 4), c, 1e-5f);
    // Vertex 1 halfway between hand (128/255) and arm (127/255).
    const f32 wh = 128.0f / 255.0f, wa = 127.0f / 255.0f;
    const f32 handX = 1.5f * c + (2 - 2 * c) + 0.0f, handY = 1.5f * s + (1 - 2 * s);
    EXPECT_NEAR(read(1, 0), wh * handX + wa * 1.5f, 1e-5f);
    EXPECT_NEAR(read(1, 1), wh * handY + wa * 1.0f, 1e-5f);
    // Vertex 2: its second influence names slot 7, outside the binding: only the hand counts.
    EXPECT_NEAR(read(2, 0), 1.0f * c - 1.0f * s + 2 - 2 * c, 1e-5f);
    EXPECT_NEAR(read(2, 1), 1.0f * s + 1.0f * c + 1 - 2 * s, 1e-5f);
    MarrowFreeMeshDeformer(deformer);
    MarrowFreeMeshBinding(binding);
}

// Refuses the runtime allocator's request numbered Refused (from 0) while it lives.
class refused_request {
public:
    explicit refused_request(s32 Refused) {
        GetAllocator(&Previous);
        Real() = Previous.Allocate;
        Count() = 0;
        Number() = Refused;
        SetAllocator({Allocate, Previous.Deallocate});
    }
    ~refused_request() { SetAllocator(Previous); }

private:
    static void* Allocate(const char* File, s32 Line, std::size_t Alignment, std::size_t Size) {
        return Count()++ == Number() ? nullptr : Real()(File, Line, Alignment, Size);
    }
    static allocate_function& Real() {
        static allocate_function real = nullptr;
        return real;
    }
    static s32& Count() {
        static s32 count = 0;
        return count;
    }
    static s32& Number() {
        static s32 number = 0;
        return number;
    }
    allocator_callbacks Previous{};
};

// A control whose per-bone bindings (its first request), the block of its
// curves' windows (its third, after the track order), or its entry in the
// instance's list (its fourth, the list's first) the runtime's allocator
// refuses is not made: the instance keeps no half-bound control and a later
// one binds. "move" binds four linear B-spline curves: three positions (6
// floats each) and an orientation (8 floats).
TEST_F(MarrowRuntimeTest, AControlWhoseBindingsTheAllocatorRefusesIsNotMade) {
    const std::size_t windows = 4 * sizeof(curve_window) + (3 * 6 + 8) * sizeof(f32);
    for (s32 refused : {3, 0, 2}) {
        {
            refused_request refuse(refused);
            EXPECT_EQ(Play(0), nullptr) << "request " << refused;
        }
        Controls.pop_back();
        const transform rest = Sample(0.5f);
        marrow_control* made = Play(0);
        ASSERT_NE(made, nullptr) << refused;
        EXPECT_EQ(MarrowGetControlWindowBytes(made), s64(windows));
        const transform& played = Sample(0.5f);
        EXPECT_NE(std::memcmp(&rest, &played, sizeof(transform)), 0) << refused;
        MarrowFreeControl(made);
        Controls.pop_back();
    }
}

// Past 32 playing controls a sample lists the rest through the runtime's
// allocator; where it refuses, they are made again per bone and the pose is
// the same (before, the list came from operator new and a full default heap
// ended the test program "Out of Memory"). The controls past the first 32 weigh
// most, so a sample that left them out would differ.
TEST_F(MarrowRuntimeTest, ControlsPastThirtyTwoSampleTheSameWhenTheirListIsRefused) {
    constexpr s32 Playing = 96;
    for (s32 i = 0; i < Playing; ++i) {
        marrow_control* c = Play(i < 32 ? 0 : 1, 0.01f * f32(i));
        ASSERT_NE(c, nullptr);
        MarrowSetControlWeight(c, i < 32 ? 0.01f : 0.1f);
    }
    auto pose = [&] {
        Sample(0.5f);
        std::vector<transform> bones;
        for (s32 b = 0; b < 3; ++b) {
            bones.push_back(Bone(b));
        }
        return bones;
    };
    auto same = [](const std::vector<transform>& A, const std::vector<transform>& B) {
        return std::memcmp(A.data(), B.data(), A.size() * sizeof(transform)) == 0;
    };
    const std::vector<transform> listed = pose();
    // Nothing the scope makes outlives it: the pose is copied into the stack.
    transform remade[3];
    {
        SmallDefaultHeap small(1024);
        refused_request refuse(0);
        Sample(0.5f);
        for (s32 b = 0; b < 3; ++b) {
            std::memcpy(&remade[b], &Bone(b), sizeof(transform));
        }
    }
    EXPECT_TRUE(same(listed, std::vector<transform>(remade, remade + 3)));
    for (s32 i = 32; i < Playing; ++i) {
        MarrowSetControlWeight(Controls[std::size_t(i)], 0.0f);
    }
    EXPECT_FALSE(same(listed, pose()));
}

// The layout of four byte weights and byte indices has a loop of its own: it
// writes exactly the bytes of the general loop, which the same vertices with
// 16-bit indices take. Zero weights, slots past the binding and bindings that
// name no bone are all skipped alike.
TEST(MarrowDeformerTest, FourByteInfluencesWriteTheGeneralLoopsBytes) {
    constexpr s32 Bones = 6, Slots = 8, Vertices = 64;
    tree_builder b;
    auto* bones = static_cast<bone*>(b.New(BoneType, Bones));
    for (s32 i = 0; i < Bones; ++i) {
        bones[i].Name = const_cast<char*>(b.String(("b" + std::to_string(i)).c_str()));
        bones[i].ParentIndex = i - 1;
    }
    auto* skeleton = static_cast<marrow::skeleton*>(b.New(SkeletonType));
    skeleton->BoneCount = Bones;
    skeleton->Bones = bones;
    auto* bindings = static_cast<bone_binding*>(b.New(BoneBindingType, Slots));
    for (s32 i = 0; i < Slots; ++i) {
        // Slots 6 and 7 name bones the skeleton lacks.
        bindings[i].BoneName = const_cast<char*>(b.String(("b" + std::to_string((i * 5) % 8)).c_str()));
    }
    auto* mesh = static_cast<marrow_mesh*>(b.New(MeshType));
    mesh->BoneBindingCount = Slots;
    mesh->BoneBindings = bindings;
    marrow_mesh_binding* binding = MarrowNewMeshBinding(mesh, skeleton, skeleton);
    marrow_world_pose* world = MarrowNewWorldPose(Bones);
    f32* composites = MarrowGetWorldPoseComposite4x4Array(world);
    for (s32 k = 0; k < 16 * Bones; ++k) composites[k] = std::sin(0.37f * f32(k)) * 1.7f;

    const data_type_definition bytes[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                          DefineMember(Real32Member, "Normal", nullptr, 3),
                                          DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
                                          DefineMember(UInt8Member, "BoneIndices", nullptr, 4), EndOfDefinition()};
    const data_type_definition wide[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                         DefineMember(Real32Member, "Normal", nullptr, 3),
                                         DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
                                         DefineMember(UInt16Member, "BoneIndices", nullptr, 4), EndOfDefinition()};
    const data_type_definition target[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                           DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};
    const data_type_definition positionOnly[] = {DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};
    ASSERT_EQ(GetTotalObjectSize(bytes), 32);
    ASSERT_EQ(GetTotalObjectSize(wide), 36);
    std::vector<u8> narrowVertices(32 * Vertices), wideVertices(36 * Vertices);
    for (s32 v = 0; v < Vertices; ++v) {
        f32 floats[6];
        for (s32 k = 0; k < 6; ++k) floats[k] = std::cos(0.11f * f32(v * 6 + k)) * 3.0f;
        u8 weights[4] = {u8(v * 37), u8(v % 5 == 0 ? 0 : 255 - v), u8(v * 3), u8(v % 3 == 0 ? 0 : 17)};
        u8 slots[4] = {u8(v % 9), u8((v * 7) % 11), u8(v % Slots), u8(200 + v % 50)};
        u8* n = &narrowVertices[std::size_t(32 * v)];
        u8* w = &wideVertices[std::size_t(36 * v)];
        std::memcpy(n, floats, 24);
        std::memcpy(w, floats, 24);
        std::memcpy(n + 24, weights, 4);
        std::memcpy(w + 24, weights, 4);
        for (s32 k = 0; k < 4; ++k) {
            n[28 + k] = slots[k];
            const u16 wideSlot = slots[k];
            std::memcpy(w + 28 + 2 * k, &wideSlot, 2);
        }
    }
    for (const data_type_definition* out : {target, positionOnly}) {
        const s32 stride = GetTotalObjectSize(out);
        marrow_mesh_deformer* fast = MarrowNewMeshDeformer(bytes, out, MarrowDeformPositionNormal, 0);
        marrow_mesh_deformer* general = MarrowNewMeshDeformer(wide, out, MarrowDeformPositionNormal, 0);
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(general, nullptr);
        std::vector<u8> fastOut(std::size_t(stride * Vertices), 0xEE), generalOut(std::size_t(stride * Vertices), 0xEE);
        const s32* slotBones = MarrowGetMeshBindingFromBoneIndices(binding);
        MarrowDeformVertices(fast, slotBones, composites, Vertices, narrowVertices.data(), fastOut.data());
        MarrowDeformVertices(general, slotBones, composites, Vertices, wideVertices.data(), generalOut.data());
        EXPECT_EQ(fastOut, generalOut) << "target stride " << stride;
        MarrowFreeMeshDeformer(fast);
        MarrowFreeMeshDeformer(general);
    }
    MarrowFreeWorldPose(world);
    MarrowFreeMeshBinding(binding);
}

// Bone indices and weights are read at their own member's unit size and as
// their own number type: integer indices as stored, real indices by value;
// weights of a real type by value, of an integer type as a fraction of the
// type's largest value. Influence members that hold no numbers refuse the
// deformer. The influences sit last in an exactly sized vertex array, so a
// member read at the wrong size reads past it.
TEST(MarrowDeformerTest, InfluencesAreReadInsideTheirMembers) {
    struct row {
        member_type Indices;
        member_type Weights;
        bool Refused;
    };
    const row rows[] = {
        {UInt8Member, NormalUInt8Member, false},        {Int8Member, NormalUInt8Member, false},
        {NormalUInt8Member, NormalUInt8Member, false},  {BinormalInt8Member, NormalUInt8Member, false},
        {UInt16Member, NormalUInt8Member, false},       {Int16Member, NormalUInt8Member, false},
        {NormalUInt16Member, NormalUInt8Member, false}, {BinormalInt16Member, NormalUInt8Member, false},
        {Real16Member, NormalUInt8Member, false},       {Int32Member, NormalUInt8Member, false},
        {UInt32Member, NormalUInt8Member, false},       {Real32Member, NormalUInt8Member, false},
        {UInt8Member, UInt8Member, false},              {UInt8Member, Int8Member, false},
        {UInt8Member, BinormalInt8Member, false},       {UInt8Member, UInt16Member, false},
        {UInt8Member, NormalUInt16Member, false},       {UInt8Member, Int16Member, false},
        {UInt8Member, BinormalInt16Member, false},      {UInt8Member, Real16Member, false},
        {UInt8Member, UInt32Member, false},             {UInt8Member, Int32Member, false},
        {UInt8Member, Real32Member, false},             {Real32Member, Real16Member, false},
        {RemovedMember, NormalUInt8Member, true},       {StringMember, NormalUInt8Member, true},
        {TransformMember, NormalUInt8Member, true},     {UInt8Member, RemovedMember, true},
    };
    // The stored bytes of a number of the given member type (little-endian host).
    auto store = [](u8* At, member_type Type, f64 Value) {
        switch (Type) {
            case Real32Member: {
                const f32 v = f32(Value);
                std::memcpy(At, &v, 4);
                break;
            }
            case Real16Member: {
                const u16 v = Value == 1.0 ? 0x3C00 : Value == 0.0 ? 0 : 0x7E00;  // 1.0, 0.0 (else NaN)
                std::memcpy(At, &v, 2);
                break;
            }
            default: {
                const s64 v = s64(Value);
                std::memcpy(At, &v, std::size_t(GetMemberUnitSize(DefineMember(Type, "n"))));
                break;
            }
        }
    };
    // The stored value of a whole weight: the type's largest value for integers.
    auto fullWeight = [](member_type Type) {
        switch (Type) {
            case Int8Member:
            case BinormalInt8Member:
                return 127.0;
            case UInt8Member:
            case NormalUInt8Member:
                return 255.0;
            case Int16Member:
            case BinormalInt16Member:
                return 32767.0;
            case UInt16Member:
            case NormalUInt16Member:
                return 65535.0;
            case Int32Member:
                return 2147483647.0;
            case UInt32Member:
                return 4294967295.0;
            default:
                return 1.0;
        }
    };
    // Two bones: 0 rests, 1 is moved by (10, 20, 30); binding slot i names bone i.
    tree_builder b;
    auto* bones = static_cast<bone*>(b.New(BoneType, 2));
    auto* bindings = static_cast<bone_binding*>(b.New(BoneBindingType, 2));
    for (s32 i = 0; i < 2; ++i) {
        bones[i].Name = bindings[i].BoneName = const_cast<char*>(b.String(("b" + std::to_string(i)).c_str()));
        bones[i].ParentIndex = i - 1;
    }
    auto* skeleton = static_cast<marrow::skeleton*>(b.New(SkeletonType));
    skeleton->BoneCount = 2;
    skeleton->Bones = bones;
    auto* mesh = static_cast<marrow_mesh*>(b.New(MeshType));
    mesh->BoneBindingCount = 2;
    mesh->BoneBindings = bindings;
    marrow_mesh_binding* binding = MarrowNewMeshBinding(mesh, skeleton, skeleton);
    marrow_world_pose* world = MarrowNewWorldPose(2);
    f32* composites = MarrowGetWorldPoseComposite4x4Array(world);
    const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(composites, identity, sizeof identity);
    std::memcpy(composites + 16, identity, sizeof identity);
    composites[28] = 10.0f, composites[29] = 20.0f, composites[30] = 30.0f;
    const data_type_definition target[] = {DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};

    for (const row& r : rows) {
        const bool weightsLast = r.Weights == RemovedMember;
        const data_type_definition position = DefineMember(Real32Member, "Position", nullptr, 3);
        const data_type_definition indices = DefineMember(r.Indices, "BoneIndices", nullptr, 4);
        const data_type_definition weights = DefineMember(r.Weights, "BoneWeights", nullptr, 4);
        const data_type_definition source[] = {position, weightsLast ? indices : weights,
                                               weightsLast ? weights : indices, EndOfDefinition()};
        SCOPED_TRACE(std::string(GetMemberTypeName(r.Indices)) + " indices, " + GetMemberTypeName(r.Weights) +
                     " weights");
        marrow_mesh_deformer* deformer = MarrowNewMeshDeformer(source, target, MarrowDeformPosition, 0);
        if (r.Refused) {
            EXPECT_EQ(deformer, nullptr);
            MarrowFreeMeshDeformer(deformer);
            continue;
        }
        ASSERT_NE(deformer, nullptr);
        // Vertex 0 on slot 1, vertex 1 on slot 0; one whole weight each and
        // three zero weights. The unweighted indices name slot 1, so indices
        // read at a wider size name no slot at all, and weights read at a
        // narrower size move vertex 1 with bone 1.
        const s32 stride = GetTotalObjectSize(source);
        const s32 indexUnit = GetMemberUnitSize(indices);
        const s32 weightUnit = GetMemberUnitSize(weights);
        ASSERT_EQ(stride, 12 + 4 * weightUnit + 4 * indexUnit);
        std::vector<u8> vertices(std::size_t(2 * stride), 0);
        for (s32 v = 0; v < 2; ++v) {
            u8* at = &vertices[std::size_t(v * stride)];
            const f32 p[3] = {1.0f, 2.0f, 3.0f};
            std::memcpy(at, p, sizeof p);
            for (s32 i = 0; i < 4; ++i) {
                store(at + 12 + i * weightUnit, r.Weights, i == 0 ? fullWeight(r.Weights) : 0.0);
                store(at + 12 + 4 * weightUnit + i * indexUnit, r.Indices, v == 0 || i > 0 ? 1.0 : 0.0);
            }
        }
        u8 out[2][12] = {};
        MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding), composites, 2, vertices.data(),
                             out);
        const f32 expected[2][3] = {{11.0f, 22.0f, 33.0f}, {1.0f, 2.0f, 3.0f}};
        for (s32 v = 0; v < 2; ++v) {
            for (s32 k = 0; k < 3; ++k) {
                u32 bits = u32(out[v][4 * k]) << 24 | u32(out[v][4 * k + 1]) << 16 | u32(out[v][4 * k + 2]) << 8 |
                           out[v][4 * k + 3];
                f32 value;
                std::memcpy(&value, &bits, 4);
                EXPECT_EQ(value, expected[v][k]) << "vertex " << v << " component " << k;
            }
        }
        MarrowFreeMeshDeformer(deformer);
    }
    // A weight that is no finite number counts nothing; an index that is no
    // number names no slot. Only the second influence moves the vertex.
    {
        const data_type_definition source[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                               DefineMember(Real32Member, "BoneWeights", nullptr, 4),
                                               DefineMember(Real32Member, "BoneIndices", nullptr, 4),
                                               EndOfDefinition()};
        marrow_mesh_deformer* deformer = MarrowNewMeshDeformer(source, target, MarrowDeformPosition, 0);
        ASSERT_NE(deformer, nullptr);
        const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
        const f32 vertex[11] = {1, 2, 3, nan, 1, inf, 1, 0, 1, 1, nan};
        u8 out[12] = {};
        MarrowDeformVertices(deformer, MarrowGetMeshBindingFromBoneIndices(binding), composites, 1, vertex, out);
        const f32 expected[3] = {11.0f, 22.0f, 33.0f};
        for (s32 k = 0; k < 3; ++k) {
            const u32 bits = u32(out[4 * k]) << 24 | u32(out[4 * k + 1]) << 16 | u32(out[4 * k + 2]) << 8 | out[4 * k + 3];
            f32 value;
            std::memcpy(&value, &bits, 4);
            EXPECT_EQ(value, expected[k]) << "component " << k;
        }
        MarrowFreeMeshDeformer(deformer);
    }
    MarrowFreeWorldPose(world);
    MarrowFreeMeshBinding(binding);
}

}  // namespace

namespace {

TEST(MarrowMeshExportsTest, MeshQueriesOfADescribedMesh) {
    std::string error;
    auto tree = BuildTreeFromDescription(R"(<marrow>
      <mesh name="Quad" members="Position BoneIndices">
        <vertex Position="0 0 0"/><vertex Position="1 0 0"/><vertex Position="1 1 0"/><vertex Position="0 1 0"/>
        <triangles material="0" indices="0 1 2"/><triangles material="1" indices="0 2 3"/>
        <bind bone="a"/>
      </mesh>
      <mesh name="Empty" members="Position"/>
    </marrow>)", &error);
    ASSERT_TRUE(tree) << error;
    auto* info = static_cast<marrow_file_info*>(tree->Root.Object);
    const marrow_mesh* quad = info->Meshes[0];
    ASSERT_EQ(MarrowGetMeshTriangleGroupCount(quad), 2);
    EXPECT_EQ(MarrowGetMeshTriangleGroups(quad)[1].MaterialIndex, 1);
    EXPECT_EQ(MarrowGetMeshTriangleGroups(quad)[1].TriFirst, 1);
    EXPECT_EQ(MarrowGetMeshTriangleGroups(quad)[1].TriCount, 1);
    EXPECT_EQ(MarrowGetMeshVertexCount(quad), 4);
    EXPECT_EQ(GetTotalObjectSize(MarrowGetMeshVertexType(quad)), 16);
    EXPECT_NE(MarrowGetMeshVertices(quad), nullptr);
    EXPECT_TRUE(MarrowMeshIsRigid(quad));
    EXPECT_EQ(MarrowGetMeshBytesPerIndex(quad), 2);
    const marrow_mesh* empty = info->Meshes[1];
    EXPECT_EQ(MarrowGetMeshTriangleGroupCount(empty), 0);
    EXPECT_EQ(MarrowGetMeshTriangleGroups(empty), nullptr);
    EXPECT_EQ(MarrowGetMeshVertexCount(empty), 0);
    EXPECT_EQ(MarrowGetMeshVertices(empty), nullptr);
    EXPECT_EQ(MarrowGetMeshBytesPerIndex(empty), 0);
    EXPECT_EQ(MarrowGetMeshTriangleGroupCount(nullptr), 0);
}

// A looping control runs its curves on across the seam: the cubic position
// curve (knots 0 1 2 3 4, x = 0 1 2 3 0) is sampled, in the second pass, with
// the knots before its start taken from its own end and those after its end
// from its own start. A control that plays once repeats its end keys instead.
// Answers worked out by hand from the B-spline basis.
TEST(MarrowRuntimeLoopTest, ALoopingControlContinuesItsCurvesAcrossTheSeam) {
    std::string error;
    std::unique_ptr<sample_tree> tree = BuildTreeFromDescription(R"(<marrow>
      <skeleton name="Rig"><bone name="root" position="0 0 0"/></skeleton>
      <model name="Rig" skeleton="Rig"/>
      <animation name="loop" duration="4">
        <group name="Rig"><track bone="root"><key time="0" position="0 0 0"/><key time="4" position="0 0 0"/></track></group>
      </animation>
    </marrow>)",
                                                                 &error);
    ASSERT_TRUE(tree) << error;
    auto* info = static_cast<marrow_file_info*>(tree->Root.Object);
    curve_builder curves(tree->Builder);
    curve_keys keys;
    keys.Degree = 3;
    keys.Dimension = 3;
    keys.Knots = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    keys.Controls = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0};
    const marrow_animation* animation = info->Animations[0];
    animation->TrackGroups[0]->TransformTracks[0].PositionCurve = curves.Raw(keys);
    const marrow_model* model = info->Models[0];
    struct row {
        s32 LoopCount;
        f32 Clock;
        f32 X;
    } rows[] = {
        {0, 4.25f, 95.0f / 48.0f},       // knots -2, -1 are the curve's 2 and 3, one pass back
        {0, 7.75f, 2.46875f},            // knots 5, 6 are its 1 and 2, one pass on
        {2, 4.25f, 95.0f / 48.0f},       // two passes loop as well
        {1, 0.25f, 1.0f / 384.0f},       // played once: knot 0 repeated
        {1, 3.75f, 1.6497395833f},       // and knot 4 repeated
    };
    for (const row& r : rows) {
        marrow_model_instance* instance = MarrowInstantiateModel(model);
        marrow_controlled_animation_builder* b = MarrowBeginControlledAnimation(0.0f, animation);
        MarrowSetTrackGroupTarget(b, 0, instance);
        marrow_control* c = MarrowEndControlledAnimation(b);
        MarrowSetControlLoopCount(c, r.LoopCount);
        marrow_local_pose* pose = MarrowNewLocalPose(1);
        MarrowSetModelClock(instance, r.Clock);
        MarrowSampleModelAnimations(instance, 0, 1, pose);
        EXPECT_NEAR(MarrowGetLocalPoseTransform(pose, 0)->Position[0], r.X, 1e-5f)
            << "loop count " << r.LoopCount << " at " << r.Clock;
        MarrowFreeLocalPose(pose);
        MarrowFreeControl(c);
        MarrowFreeModelInstance(instance);
    }
}

// Controls keep their curves' windows from one sample to the next: sampled
// clock after clock (steps, jumps back, wraps), the trainer's pose is bit
// for bit the one fresh controls give at the same local clocks.
TEST(MarrowRuntimeWindowsTest, ClockAfterClockSamplesAsFreshControls) {
    sample_tree tree;
    BuildTrainerSample(tree);
    std::string error;
    std::vector<u8> bytes;
    ASSERT_TRUE(WriteMarrowFile(tree.Root, file_writer_options{}, &bytes, &error)) << error;
    file* loaded = ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
    ASSERT_NE(loaded, nullptr);
    const marrow_file_info* info = GetFileInfo(loaded);
    const marrow_model* model = info->Models[0];
    const s32 bones = model->Skeleton->BoneCount;
    auto play = [&](marrow_model_instance* Instance, s32 Animation, f32 Weight) {
        const marrow_animation* animation = info->Animations[Animation];
        s32 group = -1;
        EXPECT_TRUE(MarrowFindTrackGroupForModel(animation, model->Name, &group));
        marrow_controlled_animation_builder* b = MarrowBeginControlledAnimation(0.0f, animation);
        MarrowSetTrackGroupTarget(b, group, Instance);
        marrow_control* c = MarrowEndControlledAnimation(b);
        MarrowSetControlLoopCount(c, 0);
        MarrowSetControlWeight(c, Weight);
        return c;
    };
    marrow_model_instance* kept = MarrowInstantiateModel(model);
    marrow_control* keptControls[2] = {play(kept, 0, 0.7f), play(kept, 1, 0.3f)};
    MarrowSetControlSpeed(keptControls[1], 1.3f);
    marrow_local_pose* keptPose = MarrowNewLocalPose(bones);
    marrow_local_pose* freshPose = MarrowNewLocalPose(bones);
    f32 clock = 0.0f;
    for (s32 step = 0; step < 200; ++step) {
        clock += step % 37 == 36 ? -0.75f : step % 53 == 52 ? 3.1f : 1.0f / 60.0f;
        MarrowSetModelClock(kept, clock);
        MarrowSampleModelAnimations(kept, 0, bones, keptPose);
        marrow_model_instance* fresh = MarrowInstantiateModel(model);
        marrow_control* freshControls[2] = {play(fresh, 0, 0.7f), play(fresh, 1, 0.3f)};
        for (s32 c = 0; c < 2; ++c) {
            MarrowSetControlRawLocalClock(freshControls[c], MarrowGetControlRawLocalClock(keptControls[c]));
        }
        MarrowSampleModelAnimations(fresh, 0, bones, freshPose);
        for (s32 b = 0; b < bones; ++b) {
            ASSERT_EQ(std::memcmp(MarrowGetLocalPoseTransform(keptPose, b), MarrowGetLocalPoseTransform(freshPose, b),
                                  sizeof(transform)),
                      0)
                << "step " << step << " bone " << b;
        }
        MarrowFreeControl(freshControls[0]);
        MarrowFreeControl(freshControls[1]);
        MarrowFreeModelInstance(fresh);
    }
    MarrowFreeLocalPose(keptPose);
    MarrowFreeLocalPose(freshPose);
    MarrowFreeControl(keptControls[0]);
    MarrowFreeControl(keptControls[1]);
    MarrowFreeModelInstance(kept);
    FreeFile(loaded);
}

}  // namespace
