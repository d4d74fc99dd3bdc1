#pragma once
// A handle on one model of a file (a skeleton with meshes), and the builders
// of engine models from it.
#include "base/math/AxisAlignedBox.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResource.h"

class AnimatedModel;
class LocalPose;
class MeshData;
class Model;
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

    // New models owned by the caller.
    Model* CreateModel() const;
    // Null poses are made for the model's bone count.
    AnimatedModel* CreateAnimatedModel(LocalPose* local, WorldPose* world) const;
    // The mesh's box in the model's rest pose.
    AxisAlignedBox ComputeBoundingBox(const MeshData& mesh) const;
};
