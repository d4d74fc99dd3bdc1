#pragma once
// Per-bone local transforms for a bone count fixed at construction; shared
// between users by reference counting.
#include "animation_format/runtime/MarrowRuntime.h"
#include "base/core/ReferenceCounted.h"

class Matrix4;
class TrackMask;
class Transformation;

class LocalPose : public ReferenceCounted {
public:
    // The runtime's pose is taken through its allocator, which may refuse:
    // then IsValid() is false and the pose reads as identity, writes nothing.
    explicit LocalPose(u32 boneCount);
    ~LocalPose() override;
    LocalPose(const LocalPose&) = delete;
    LocalPose& operator=(const LocalPose&) = delete;

    // Blends other into this pose bone by bone at w = weightNone + m (weightAll
    // - weightNone), m the mask's weight (1 without a mask); poses of
    // different bone counts are left alone.
    void Combine(const LocalPose& other, f32 weightNone, f32 weightAll, TrackMask* mask);
    // A bone outside the pose gives identity, respectively is not written.
    void GetBoneMatrix(u32 bone, Matrix4& out) const;
    void GetBoneTransformation(u32 bone, Transformation& out) const;
    void SetBoneTransformation(u32 bone, const Transformation& t);

    marrow_local_pose* GetResource() { return pose; }
    const marrow_local_pose* GetResource() const { return pose; }
    u32 GetBoneCount() const { return boneCount; }
    bool IsValid() const { return pose != nullptr; }
    // What the runtime's pose of boneCount bones takes.
    static u64 GetResourceBytes(u64 boneCount);

private:
    marrow_local_pose* pose;
    u32 boneCount;
};
