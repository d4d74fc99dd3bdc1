/*
 * Draws a model by multiplying its placement onto the current world matrix, pushing the result and
 * rendering its meshes before the pop. Queuing goes through the active renderer instead, which
 * receives the whole model.
 */
#include "engine/models/Model.h"

#include "engine/device/RendererInterface.h"
#include "engine/models/Mesh.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"

Model::Model() = default;

Model::~Model() {
    for (Mesh* mesh : meshes) delete mesh;
    meshes.clear();
}

void Model::Render(RendererInterface* renderer) const {
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(engine->GetWorldMatrix() * transformation.GetMatrix());
    for (Mesh* mesh : meshes) mesh->Render(renderer);
    engine->PopWorldMatrix();
}

void Model::Queue() {
    if (Renderer::activeRenderer) Renderer::activeRenderer->Queue(this);
}

void Model::Update(float dt) {
    for (Mesh* mesh : meshes) mesh->Update(dt);
}
