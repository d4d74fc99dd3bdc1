/*
 * Passes one pose to the bindings in the order they were added and merges their boxes into one;
 * the destructor deletes every pointer held, so a binding must be added once.
 */
#include "engine/animation/MeshBindingCollection.h"

#include "engine/animation/ModelMeshBinding.h"

MeshBindingCollection::~MeshBindingCollection() {
    for (ModelMeshBinding* b : bindings) delete b;
}

void MeshBindingCollection::AddMeshBinding(ModelMeshBinding* binding) { bindings.push_back(binding); }

void MeshBindingCollection::DeformMeshes(const WorldPose& world) {
    for (ModelMeshBinding* b : bindings) b->DeformVertices(world);
}

void MeshBindingCollection::ComputeBoundingBox(const WorldPose* world, AxisAlignedBox& out) const {
    out.Reset();
    for (const ModelMeshBinding* b : bindings) out.Grow(b->ComputeBoundingBox(world));
}
