#pragma once
// Per-bone world matrices (and rest-to-posed composites) for a bone count
// fixed at construction; shared between users by reference counting.
#include "animation_format/runtime/MarrowRuntime.h"
#include "base/core/ReferenceCounted.h"

class LocalPose;
class Matrix4;
class ModelData;

class WorldPose : public ReferenceCounted {
public:
    // The runtime's pose is taken through its allocator, which may refuse:
    // then IsValid() is false and every bone reads as identity.
    explicit WorldPose(u32 boneCount);
    ~WorldPose() override;
    WorldPose(const WorldPose&) = delete;
    WorldPose& operator=(const WorldPose&) = delete;

    void Build(const ModelData& model, const LocalPose& local);
    // Column-vector form; identity for a bone outside the pose.
    void GetBoneMatrix(u32 bone, Matrix4& out) const;

    marrow_world_pose* GetResource() { return pose; }
    const marrow_world_pose* GetResource() const { return pose; }
    u32 GetBoneCount() const { return boneCount; }
    bool IsValid() const { return pose != nullptr; }
    // What the runtime's pose of boneCount bones takes (world and composite matrices).
    static u64 GetResourceBytes(u64 boneCount);

private:
    marrow_world_pose* pose;
    u32 boneCount;
};
