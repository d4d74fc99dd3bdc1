#pragma once
// Ties one engine mesh to its model's skeleton: a rigid mesh follows its
// bone through the mesh matrix, a skinned one is deformed into its vertex
// buffer on the main processor.
#include "base/math/AxisAlignedBox.h"
#include "engine/animation/MeshData.h"
#include "engine/animation/ModelData.h"

class Mesh;
class WorldPose;
struct marrow_mesh_binding;
struct marrow_mesh_deformer;

class ModelMeshBinding {
public:
    // The mesh is not owned.
    ModelMeshBinding(Mesh* mesh, const MeshData& meshData, const ModelData& model);
    virtual ~ModelMeshBinding();
    ModelMeshBinding(const ModelMeshBinding&) = delete;
    ModelMeshBinding& operator=(const ModelMeshBinding&) = delete;

    // Writes the smaller of the stored mesh's and the buffer's vertex counts.
    void DeformVertices(const WorldPose& world);
    // The bone binding boxes under their posed bones.
    AxisAlignedBox ComputeBoundingBox(const WorldPose* world) const;

    Mesh* GetMesh() const { return mesh; }
    s32 GetRigidBoneIndex() const { return rigidBone; }
    bool HasDeformer() const { return deformer != nullptr; }
    const MeshData& GetMeshData() const { return meshData; }

private:
    Mesh* mesh;
    MeshData meshData;
    marrow_mesh_binding* binding;
    marrow_mesh_deformer* deformer = nullptr;
    s32 rigidBone = -1;
};
