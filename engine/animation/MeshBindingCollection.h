#pragma once
// The mesh bindings of one animated model, in the order they were added (owned).
#include <vector>

#include "base/math/AxisAlignedBox.h"

class ModelMeshBinding;
class WorldPose;

class MeshBindingCollection {
public:
    MeshBindingCollection() = default;
    ~MeshBindingCollection();
    MeshBindingCollection(const MeshBindingCollection&) = delete;
    MeshBindingCollection& operator=(const MeshBindingCollection&) = delete;

    void AddMeshBinding(ModelMeshBinding* binding);
    void DeformMeshes(const WorldPose& world);
    void ComputeBoundingBox(const WorldPose* world, AxisAlignedBox& out) const;

    const std::vector<ModelMeshBinding*>& GetBindings() const { return bindings; }

private:
    std::vector<ModelMeshBinding*> bindings;
};
