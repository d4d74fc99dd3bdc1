#pragma once
// One skeleton's rest pose relative to its root, made once for every mesh
// built on it: each bone's matrix (parents first, a multiply per bone) and
// its bones by name. Made through TryAlloc: a skeleton the heaps cannot
// spare it for gives an invalid rest pose, which places nothing.
#include "animation_format/MarrowBoneNameIndex.h"
#include "animation_format/MarrowStoredStructures.h"

class SkeletonRestPose {
public:
    explicit SkeletonRestPose(const marrow::skeleton* skeleton);
    ~SkeletonRestPose();
    SkeletonRestPose(const SkeletonRestPose&) = delete;
    SkeletonRestPose& operator=(const SkeletonRestPose&) = delete;

    bool IsValid() const { return valid; }
    // The first bone of that name (case-sensitive), or -1.
    s32 FindBone(const char* name) const { return valid ? names.Find(name) : -1; }
    // Row-vector 4x4 of a bone below the bone count; null otherwise.
    const f32* GetRelativeMatrix(s32 bone) const;

private:
    marrow::bone_name_index names;
    f32* matrices = nullptr;
    s32 boneCount = 0;
    bool valid = false;
};
