#pragma once
// A handle on one model of a file (a skeleton with meshes), and the builders
// of engine models from it.
#include <memory>

#include "base/math/AxisAlignedBox.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResource.h"

class AnimatedModel;
class LocalPose;
class MeshData;
class Model;
class SkeletonRestPose;
class WorldPose;

class ModelData : public MarrowResource<MarrowFile, marrow_model> {
public:
    using MarrowResource::MarrowResource;

    const char* GetName() const;
    u32 GetBoneCount() const;
    // Case-sensitive; -1 when absent.
    s32 FindBoneIndex(const char* name) const;
    u32 GetMeshDataCount() const;
    MeshData GetMeshData(u32 i) const;

    // The bytes this model's meshes may make: granted from the file's build
    // limit the first time it is asked (the meshes in order that fit in what
    // the file's other models left), the same on every later call. All
    // models of one file together stay within the file's limit.
    u64 GetBuildGrant() const;
    // New models owned by the caller; meshes past the model's grant are left
    // out (logged).
    Model* CreateModel() const;
    // Null poses are made for the model's bone count. The instance and the
    // poses it makes take GetInstanceBytes from the file's build limit while
    // it lives (before the model's grant is asked); null, logged, when the
    // limit or the heaps cannot spare them. Callers that bound their
    // instances by a total of their own (the flocks' live birds) pass
    // countInstance false: only the poses' allocation can then refuse.
    AnimatedModel* CreateAnimatedModel(LocalPose* local, WorldPose* world, bool countInstance = true) const;
    u64 GetInstanceBytes(bool makesLocal, bool makesWorld) const;
    // What each animation playing on a counted instance takes from the same
    // limit while it plays: the runtime's control and its per-bone bindings
    // (the windows of the curves it binds are added once it is made, as
    // MarrowGetControlWindowBytes tells).
    u64 GetControlBytes() const;
    // The mesh's box in the model's rest pose (empty when the rest pose
    // cannot be made); the second form reuses a rest pose of this model's
    // skeleton for many meshes.
    AxisAlignedBox ComputeBoundingBox(const MeshData& mesh) const;
    AxisAlignedBox ComputeBoundingBox(const MeshData& mesh, const SkeletonRestPose& rest) const;

private:
    // Made on first use, then the same for every mesh of one build.
    const SkeletonRestPose& RestPoseFor(std::unique_ptr<SkeletonRestPose>& made) const;
};
