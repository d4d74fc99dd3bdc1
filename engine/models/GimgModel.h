#pragma once
// A model of a model image: its meshes (owned). Drawn only through the
// static-model render queue, so Render and Queue do nothing.
#include <vector>

#include "engine/render/RenderObject.h"

class GimgMesh;

class GimgModel : public RenderObject {
public:
    GimgModel() = default;
    ~GimgModel() override;

    // The box becomes the union of the meshes' boxes (empty without meshes).
    void UpdateAABB();
    void Render(RendererInterface*) const override {}
    void Queue() override {}

    std::vector<GimgMesh*> meshes;
};
