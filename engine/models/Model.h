#pragma once
// A drawable model: its meshes (owned) drawn under the model's placement.
#include <vector>

#include "engine/render/RenderObject.h"

class Mesh;

class Model : public RenderObject {
public:
    Model();
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void Render(RendererInterface* renderer) const override;
    // Hands the model to the active renderer (nothing when there is none).
    void Queue() override;
    void Update(float dt);

    std::vector<Mesh*> meshes;
};
