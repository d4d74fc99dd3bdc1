// Track masks, local and world poses, their composites, and the transform
// helpers the engine calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "animation_format/MarrowTransformBlend.h"
#include "animation_format/MarrowVector4.h"
#include "animation_format/MarrowWorldPose.h"
#include "animation_format/runtime/MarrowRuntimeState.h"

using namespace marrow;

namespace {

// Holds the pose records the engine works on and the matrix arithmetic behind them. A local pose
// starts as identities, is written through the per-bone pointers it hands out and can be blended
// with a second pose under a mask. Building a world pose then multiplies each local transform by
// its parent's finished matrix, so parents must be built before their children, and stores a
// composite beside it. The skeleton-relative helpers chain matrices in the same order but read the
// caller's own records.
constexpr f32 Identity4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Result = A x B (row vectors); Result may not alias either. By rows of B in
// vector lanes, each lane summing as the scalar product would.
void Multiply4x4(const f32* A, const f32* B, f32* Result) {
    // Row r of the product is the sum of B's rows weighted by the four floats of A's row r. A
    // translation row (x, y, z, 1) thus becomes x b0 + y b1 + z b2 + b3: turned by B's axes, then
    // moved by B's own translation.
    const vector4 b0 = Load4(B), b1 = Load4(B + 4), b2 = Load4(B + 8), b3 = Load4(B + 12);
    for (s32 r = 0; r < 4; ++r) {
        const f32* a = A + r * 4;
        Store4(Result + r * 4, Splat4(a[0]) * b0 + Splat4(a[1]) * b1 + Splat4(a[2]) * b2 + Splat4(a[3]) * b3);
    }
}

}  // namespace

marrow_track_mask* MarrowNewTrackMask(f32 DefaultWeight, s32 BoneCount) {
    auto* mask = new (std::nothrow) marrow_track_mask;
    if (mask) {
        // A negative count gives an empty mask, which reads as 0 for any bone.
        mask->Weights.assign(std::size_t(std::max(BoneCount, 0)), DefaultWeight);
    }
    return mask;
}

void MarrowSetTrackMaskBoneWeight(marrow_track_mask* Mask, s32 Bone, f32 Weight) {
    // The mask never grows: a weight for a bone outside it is dropped.
    if (Mask && Bone >= 0 && std::size_t(Bone) < Mask->Weights.size()) {
        Mask->Weights[std::size_t(Bone)] = Weight;
    }
}

// No mask means full weight, while a bone the mask does not cover gets 0. In the composite below
// such a bone is blended with WeightNone.
f32 MarrowGetTrackMaskBoneWeight(const marrow_track_mask* Mask, s32 Bone) {
    if (!Mask) {
        return 1.0f;
    }
    return Bone >= 0 && std::size_t(Bone) < Mask->Weights.size() ? Mask->Weights[std::size_t(Bone)] : 0.0f;
}

void MarrowFreeTrackMask(marrow_track_mask* Mask) { delete Mask; }

marrow_local_pose* MarrowNewLocalPose(s32 BoneCount) {
    auto* pose = new (std::nothrow) marrow_local_pose;
    if (!pose) {
        return nullptr;
    }
    // Taken through the runtime's allocator, which may refuse a count from data.
    pose->BoneCount = std::max(BoneCount, 0);
    pose->Transforms = static_cast<transform*>(NewCountedArray(pose->BoneCount, sizeof(transform)));
    // A pose is handed out only with its array, so the other functions test the pose pointer and
    // not Transforms.
    if (!pose->Transforms) {
        delete pose;
        return nullptr;
    }
    const transform identity = IdentityTransform();
    for (s32 b = 0; b < pose->BoneCount; ++b) {
        pose->Transforms[b] = identity;
    }
    return pose;
}

void MarrowFreeLocalPose(marrow_local_pose* Pose) {
    if (Pose) {
        // The array goes first, since its pointer lives in the record deleted next.
        FreeCountedArray(Pose->Transforms);
        delete Pose;
    }
}

s32 MarrowGetLocalPoseBoneCount(const marrow_local_pose* Pose) { return Pose ? Pose->BoneCount : 0; }

marrow_transform* MarrowGetLocalPoseTransform(marrow_local_pose* Pose, s32 Bone) {
    if (!Pose || Bone < 0 || Bone >= Pose->BoneCount) {
        return nullptr;
    }
    // Points into the pose's own array, so writes change the pose directly and the pointer dies
    // with it.
    return &Pose->Transforms[Bone];
}

void MarrowModulationCompositeLocalPose(marrow_local_pose* Base, f32 WeightNone, f32 WeightAll,
                                        const marrow_track_mask* Mask, const marrow_local_pose* Composite) {
    if (!Base || !Composite || Base->BoneCount != Composite->BoneCount) {
        return;
    }
    for (s32 b = 0; b < Base->BoneCount; ++b) {
        const f32 m = Mask ? MarrowGetTrackMaskBoneWeight(Mask, s32(b)) : 1.0f;
        // Mask weight 0 gives WeightNone and 1 gives WeightAll. With WeightNone 0.2, WeightAll 1
        // and m 0.5, w is 0.2 + 0.5 x 0.8 = 0.6. The result is not clamped here.
        const f32 w = WeightNone + m * (WeightAll - WeightNone);
        // Only an exact zero is skipped, which leaves the Base transform bit for bit as it was.
        if (w == 0.0f) {
            continue;
        }
        // Parts a transform lacks blend as the identity.
        LinearBlendCompletedTransforms(&Base->Transforms[b], Base->Transforms[b], w, Composite->Transforms[b]);
    }
}

marrow_world_pose* MarrowNewWorldPose(s32 BoneCount) {
    auto* pose = new (std::nothrow) marrow_world_pose;
    if (!pose) {
        return nullptr;
    }
    pose->BoneCount = std::max(BoneCount, 0);
    pose->World = static_cast<f32*>(NewCountedArray(pose->BoneCount * 16, sizeof(f32)));
    pose->Composite = static_cast<f32*>(NewCountedArray(pose->BoneCount * 16, sizeof(f32)));
    // Tested after both allocations, so both pointers are set when the shared free function reads
    // them.
    if (!pose->World || !pose->Composite) {
        MarrowFreeWorldPose(pose);
        return nullptr;
    }
    // Bones that a later partial build does not reach keep these identities.
    for (s32 b = 0; b < pose->BoneCount; ++b) {
        std::memcpy(pose->World + b * 16, Identity4x4, sizeof Identity4x4);
        std::memcpy(pose->Composite + b * 16, Identity4x4, sizeof Identity4x4);
    }
    return pose;
}

void MarrowFreeWorldPose(marrow_world_pose* Pose) {
    if (Pose) {
        FreeCountedArray(Pose->World);
        FreeCountedArray(Pose->Composite);
        delete Pose;
    }
}

s32 MarrowGetWorldPoseBoneCount(const marrow_world_pose* Pose) { return Pose ? Pose->BoneCount : 0; }

void MarrowBuildWorldPose(const marrow::skeleton* Skeleton, s32 FirstBone, s32 BoneCount,
                          const marrow_local_pose* Local, const f32* Offset4x4, marrow_world_pose* World) {
    if (!Skeleton || !Skeleton->Bones || !Local || !World || FirstBone < 0 || BoneCount <= 0) {
        return;
    }
    const f32* offset = Offset4x4 ? Offset4x4 : Identity4x4;
    // Summed in 64 bits, so a huge BoneCount cannot overflow. First bone 2 and count 10 with 8
    // skeleton bones, 6 local and 8 world give end 6: bones 2 to 5 are built. A first bone at or
    // past the end builds nothing.
    const s32 end = s32(std::min<s64>({s64(FirstBone) + BoneCount, Skeleton->BoneCount,
                                       s64(Local->BoneCount), World->BoneCount}));
    for (s32 b = FirstBone; b < end; ++b) {
        const bone& bone = Skeleton->Bones[b];
        // Parents come first; any other parent index makes the bone a root.
        const s32 parent = bone.ParentIndex;
        // A parent below FirstBone is read as an earlier call left it, so partial ranges must be
        // built in ascending order. The offset enters at roots only; children receive it through
        // their parent's matrix.
        const f32* parentMatrix = parent >= 0 && parent < b ? World->World + parent * 16 : offset;
        f32* world = World->World + b * 16;
        BWP_Dispatch(Local->Transforms[b], parentMatrix, world);
        // Needs the world matrix just written. The inverse stands on the left because vectors are
        // rows: a point first goes into the bone's space, then out to its posed place.
        Multiply4x4(bone.InverseWorldTransform, world, World->Composite + b * 16);
    }
}

f32* MarrowGetWorldPose4x4(marrow_world_pose* Pose, s32 Bone) {
    if (!Pose || Bone < 0 || Bone >= Pose->BoneCount) {
        return nullptr;
    }
    return Pose->World + Bone * 16;
}

f32* MarrowGetWorldPose4x4Array(marrow_world_pose* Pose) { return Pose ? Pose->World : nullptr; }

f32* MarrowGetWorldPoseComposite4x4Array(marrow_world_pose* Pose) { return Pose ? Pose->Composite : nullptr; }

void MarrowBuildCompositeTransform4x4(const marrow_transform* Transform, f32* Result) {
    if (!Transform || !Result) {
        return;
    }
    BuildCompositeTransform4x4(CompleteTransform(*Transform), Result);
}

// Result is reset before the inputs are read, so they must not point into it. A null or identity
// input leaves its part at the identity with no flag raised here.
void MarrowSetTransformWithIdentityCheck(marrow_transform* Result, const f32* Position, const f32* Orientation,
                                         const f32* ScaleShear) {
    if (!Result) {
        return;
    }
    *Result = IdentityTransform();
    const transform identity = IdentityTransform();
    // Compared by value, so -0.0 counts as zero; the two parts below are compared by bytes, where
    // -0.0 differs from 0.0 and raises the flag.
    if (Position && (Position[0] != 0.0f || Position[1] != 0.0f || Position[2] != 0.0f)) {
        std::memcpy(Result->Position, Position, sizeof Result->Position);
        Result->Flags |= HasPosition;
    }
    if (Orientation && std::memcmp(Orientation, identity.Orientation, sizeof identity.Orientation) != 0) {
        std::memcpy(Result->Orientation, Orientation, sizeof Result->Orientation);
        Result->Flags |= HasOrientation;
    }
    if (ScaleShear && std::memcmp(ScaleShear, identity.ScaleShear, sizeof identity.ScaleShear) != 0) {
        std::memcpy(Result->ScaleShear, ScaleShear, sizeof Result->ScaleShear);
        Result->Flags |= HasScaleShear;
    }
}

// Walks from Bone up to its root, multiplying each ancestor on the right. No bone count is passed,
// so the caller must keep Bone inside both arrays. Null arrays or a negative Bone give the
// identity.
void MarrowBuildSkeletonRelativeTransform(s32 TransformStride, const marrow_transform* Transforms, s32 ParentStride,
                                          const s32* ParentIndices, s32 Bone, f32* Result) {
    if (!Result) {
        return;
    }
    std::memcpy(Result, Identity4x4, sizeof Identity4x4);
    if (!Transforms || !ParentIndices || Bone < 0) {
        return;
    }
    const auto* transforms = reinterpret_cast<const u8*>(Transforms);
    const auto* parents = reinterpret_cast<const u8*>(ParentIndices);
    // Parents come before their children: any other parent index ends the
    // chain, which keeps every read below Bone (and ends cycles).
    s32 bone = Bone;
    while (bone >= 0) {
        transform local;
        // Copied out by bytes, as a caller's stride need not keep the record aligned.
        std::memcpy(&local, transforms + std::size_t(bone) * std::size_t(TransformStride), sizeof local);
        f32 matrix[16];
        BuildCompositeTransform4x4(CompleteTransform(local), matrix);
        f32 product[16];
        // For bone 5 with parent 2 and root 0, Result grows from L5 to L5 x L2 to L5 x L2 x L0.
        // The product needs its own buffer because the multiply may not write over its input.
        Multiply4x4(Result, matrix, product);
        std::memcpy(Result, product, sizeof product);
        s32 parent;
        std::memcpy(&parent, parents + std::size_t(bone) * std::size_t(ParentStride), sizeof parent);
        // The index falls at every step, so the walk ends after at most Bone + 1 rounds; bone 4
        // naming 4 or 7 as its parent stops there.
        bone = parent < bone ? parent : -1;
    }
}

// Unlike the single form, null arrays leave Results untouched.
void MarrowBuildSkeletonRelativeTransforms(s32 TransformStride, const marrow_transform* Transforms, s32 ParentStride,
                                           const s32* ParentIndices, s32 BoneCount, f32* Results) {
    if (!Results || !Transforms || !ParentIndices) {
        return;
    }
    const auto* transforms = reinterpret_cast<const u8*>(Transforms);
    const auto* parents = reinterpret_cast<const u8*>(ParentIndices);
    for (s32 bone = 0; bone < BoneCount; ++bone) {
        transform local;
        std::memcpy(&local, transforms + std::size_t(bone) * std::size_t(TransformStride), sizeof local);
        f32 matrix[16];
        BuildCompositeTransform4x4(CompleteTransform(local), matrix);
        s32 parent;
        std::memcpy(&parent, parents + std::size_t(bone) * std::size_t(ParentStride), sizeof parent);
        f32* result = Results + std::size_t(bone) * 16;
        // As the single form: a parent index not below the bone ends the chain.
        f32 own[16];
        // Starts from the identity as the single form does, so the same operations round alike.
        // For three bones that form computes (L2 x L1) x L0 and this one L2 x (L1 x L0), hence the
        // possible difference in the last bits.
        Multiply4x4(Identity4x4, matrix, own);
        if (parent >= 0 && parent < bone) {
            // The parent's slot is already final and lies below this bone's, so input and output
            // never overlap.
            Multiply4x4(own, Results + std::size_t(parent) * 16, result);
        } else {
            std::memcpy(result, own, sizeof own);
        }
    }
}
