/*
 * Draws a mesh's batches under its own matrix and releases what they hold on destruction. Render
 * and RenderBatch push the combined world matrix, leave the choice of draw call to DrawBatch, and
 * pop the matrix again.
 */
#include "engine/models/Mesh.h"

#include "engine/device/CommandBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RendererInterface.h"
#include "engine/device/VertexBuffer.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

Mesh::Mesh() = default;

// Shaders, materials and the vertex buffer are shared and only give back a reference; command
// buffers, the index buffer and both arrays belong to the mesh and are deleted.
Mesh::~Mesh() {
    for (u32 i = 0; i < batchCount; ++i) {
        Batch& b = batches[i];
        if (b.shader) b.shader->RemoveReference();
        if (b.material) b.material->RemoveReference();
        delete b.commandBuffer;
    }
    delete[] batches;
    if (vertexBuffer) vertexBuffer->RemoveReference();
    delete indexBuffer;
    for (u32 i = 0; i < materialCount; ++i) {
        if (materials[i]) materials[i]->RemoveReference();
    }
    delete[] materials;
}

void Mesh::Update(float) {}

// The mesh's matrix applies first, then the placement already on the stack.
void Mesh::Render(RendererInterface* renderer) const {
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(engine->GetWorldMatrix() * matrix);
    for (u32 i = 0; i < batchCount; ++i) DrawBatch(batches[i], renderer);
    engine->PopWorldMatrix();
}

void Mesh::RenderBatch(unsigned index, RendererInterface* renderer) const {
    // An index past the last batch draws nothing and leaves the matrix stack untouched.
    if (index >= batchCount) return;
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(engine->GetWorldMatrix() * matrix);
    DrawBatch(batches[index], renderer);
    engine->PopWorldMatrix();
}

void Mesh::DrawBatch(const Batch& batch, RendererInterface* renderer) const {
    // One index buffer serves the whole mesh, each batch drawing its own range from startIndex;
    // without it, each batch brings its own command buffer.
    if (indexBuffer) {
        IndexedBufferDrawCall call;
        call.vertexBuffer = vertexBuffer;
        call.indexBuffer = indexBuffer;
        call.primitiveType = batch.primitiveType;
        call.baseIndex = 0;
        call.firstIndex = batch.startIndex;
        call.primitiveCount = batch.indexCount;
        // Without a vertex buffer the count is zero and the call is still passed on.
        call.vertexCount = vertexBuffer ? vertexBuffer->GetVertexCount() : 0;
        renderer->RenderPrimitives(batch.shader, batch.material, call);
    } else {
        CommandBufferDrawCall call;
        call.vertexBuffer = vertexBuffer;
        call.commandBuffer = batch.commandBuffer;
        renderer->RenderPrimitives(batch.shader, batch.material, call);
    }
}
