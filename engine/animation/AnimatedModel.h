#pragma once
// A skinned model: an engine model whose meshes follow a skeleton animated
// by its own sampler, through a local and a world pose it shares by count.
#include "engine/animation/AnimationSampler.h"
#include "engine/animation/MeshBindingCollection.h"
#include "engine/models/Model.h"

class LocalPose;
class Mesh;
class MeshData;
class WorldPose;

class AnimatedModel : public Model, public AnimationSampler, public MeshBindingCollection {
public:
    // Given poses gain a reference; null ones are made for the model's bone count.
    AnimatedModel(const ModelData& model, LocalPose* local, WorldPose* world);
    ~AnimatedModel() override;

    // The mesh joins the model (owned) with a new binding to the skeleton.
    void AddMesh(Mesh* mesh, const MeshData& meshData);
    // Clock, sample local and world pose, deform the meshes, update the meshes.
    virtual void Update(float dt);
    // From the current world pose into the render object's box.
    void ComputeBoundingBox();

    // Bytes this instance took from its file's build limit, given back when it goes.
    void HoldInstanceBytes(u64 bytes) { instanceBytes = bytes; }

    LocalPose* GetLocalPose() const { return localPose; }
    WorldPose* GetWorldPose() const { return worldPose; }

private:
    WorldPose* worldPose;
    LocalPose* localPose;
    u64 instanceBytes = 0;
};
