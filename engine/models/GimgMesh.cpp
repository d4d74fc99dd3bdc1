/*
 * Keeps a mesh's vertex buffer and batches together, gives back their references on destruction,
 * and turns each drawable batch into a render entry.
 */
#include "engine/models/GimgMesh.h"

#include "engine/device/CommandBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"

GimgMesh::GimgMesh() : matrix(Matrix4::IDENTITY) {}

// The pointer set by SetMaterial is left alone here, since the mesh holds no reference for it.
GimgMesh::~GimgMesh() {
    for (Batch& b : batches) {
        if (b.shader) b.shader->RemoveReference();
        if (b.material) b.material->RemoveReference();
        delete b.commandBuffer;
    }
    if (vertexBuffer) vertexBuffer->RemoveReference();
}

void GimgMesh::SetVertexBuffer(VertexBuffer* buffer) {
    if (vertexBuffer) vertexBuffer->RemoveReference();
    vertexBuffer = buffer;
}

void GimgMesh::AddBatch(ShaderMaterial* material_, Shader* shader, CommandBuffer* commandBuffer,
                        const AxisAlignedBox& box) {
    batches.push_back({material_, shader, commandBuffer, box});
}

void GimgMesh::FilterBatches(std::vector<GimgRenderQueue::RenderEntry>& entries) const {
    for (const Batch& b : batches) {
        if (b.material == nullptr || b.shader == nullptr) continue;
        // The entry borrows everything, even the address of this mesh's matrix, so it must leave
        // the queue before the mesh dies.
        entries.push_back({b.shader, b.material, CommandBufferDrawCall{vertexBuffer, b.commandBuffer}, &matrix, this});
    }
}
