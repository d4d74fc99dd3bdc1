/*
 * Drives a skinned model through one frame: the clock advances, the animations are sampled into
 * the poses, and the world pose deforms the meshes. The poses may be shared with other users, so
 * their lifetime is governed by reference counts.
 */
#include "engine/animation/AnimatedModel.h"

#include "engine/animation/LocalPose.h"
#include "engine/animation/ModelMeshBinding.h"
#include "engine/animation/WorldPose.h"

AnimatedModel::AnimatedModel(const ModelData& model, LocalPose* local, WorldPose* world)
    : AnimationSampler(model),
      worldPose(world ? world : new WorldPose(model.GetBoneCount())),
      localPose(local ? local : new LocalPose(model.GetBoneCount())) {
    // The destructor drops one reference from each pose in either case, so only poses passed in
    // gain one here.
    if (world) world->AddReference();
    if (local) local->AddReference();
}

AnimatedModel::~AnimatedModel() {
    // Zero means nothing was charged. The sampler base is destroyed after this body, so GetModel
    // is still valid here.
    if (instanceBytes != 0 && GetModel().GetFile() != nullptr) GetModel().GetFile()->GiveBackInstanceBytes(instanceBytes);
    localPose->RemoveReference();
    worldPose->RemoveReference();
}

void AnimatedModel::AddMesh(Mesh* mesh, const MeshData& meshData) {
    meshes.push_back(mesh);
    AddMeshBinding(new ModelMeshBinding(mesh, meshData, GetModel()));
}

void AnimatedModel::Update(float dt) {
    // The clock must move before sampling, which passes it to the model instance, and deforming
    // needs the world pose just sampled.
    clock += dt;
    SampleAnimations(*localPose, *worldPose);
    DeformMeshes(*worldPose);
    Model::Update(dt);
}

void AnimatedModel::ComputeBoundingBox() { MeshBindingCollection::ComputeBoundingBox(worldPose, boundingBox); }
