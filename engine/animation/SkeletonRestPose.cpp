/*
 * Builds a block of rest matrices relative to the root, 16 floats per bone, beside an index of
 * bone names. A skeleton without bones is valid but holds no matrices; a failed index or
 * allocation leaves the object invalid.
 */
#include "engine/animation/SkeletonRestPose.h"

#include "animation_format/runtime/MarrowRuntime.h"
#include "base/memory/MemoryAllocation.h"

SkeletonRestPose::SkeletonRestPose(const marrow::skeleton* skeleton) : names(skeleton) {
    if (!names.Valid()) return;
    if (!skeleton || !skeleton->Bones || skeleton->BoneCount <= 0) {
        valid = true;
        return;
    }
    const u64 bytes = u64(skeleton->BoneCount) * 16 * sizeof(f32);
    matrices = static_cast<f32*>(MemoryAllocation::TryAlloc(bytes, 16));
    if (matrices == nullptr) return;
    // Set only once the allocation has succeeded, so the range test in GetRelativeMatrix also
    // covers null matrices.
    boneCount = skeleton->BoneCount;
    // Strides of the host's bone records.
    MarrowBuildSkeletonRelativeTransforms(s32(sizeof(marrow::bone)), &skeleton->Bones[0].Transform,
                                          s32(sizeof(marrow::bone)), &skeleton->Bones[0].ParentIndex, boneCount,
                                          matrices);
    valid = true;
}

SkeletonRestPose::~SkeletonRestPose() { MemoryAllocation::Free(matrices, false); }

const f32* SkeletonRestPose::GetRelativeMatrix(s32 bone) const {
    return bone >= 0 && bone < boneCount ? matrices + size_t(bone) * 16 : nullptr;
}
