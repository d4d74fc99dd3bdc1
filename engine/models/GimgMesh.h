#pragma once
// A mesh of a model image: its vertex arrays and display lists lie in the
// group's file image. Drawn only through the static-model render queue.
#include <vector>

#include "base/core/String.h"
#include "base/math/AxisAlignedBox.h"
#include "base/math/Matrix4.h"
#include "engine/models/GimgRenderQueue.h"

class CommandBuffer;
class Shader;
class ShaderMaterial;
class VertexBuffer;

class GimgMesh {
public:
    struct Batch {
        ShaderMaterial* material = nullptr;  // one reference
        Shader* shader = nullptr;            // one reference
        CommandBuffer* commandBuffer = nullptr;  // owned; its bytes are not
        AxisAlignedBox boundingBox;
    };

    GimgMesh();
    ~GimgMesh();
    GimgMesh(const GimgMesh&) = delete;
    GimgMesh& operator=(const GimgMesh&) = delete;

    // Takes over the caller's reference; the previous buffer is released.
    void SetVertexBuffer(VertexBuffer* buffer);
    // Takes over the references and the command buffer.
    void AddBatch(ShaderMaterial* material, Shader* shader, CommandBuffer* commandBuffer, const AxisAlignedBox& box);
    // No reference of its own.
    void SetMaterial(ShaderMaterial* material_) { material = material_; }
    // One entry per batch, in batch order. A batch left without material or
    // shader cannot be drawn and is not filed.
    void FilterBatches(std::vector<GimgRenderQueue::RenderEntry>& entries) const;

    VertexBuffer* vertexBuffer = nullptr;
    std::vector<Batch> batches;
    String name;
    AxisAlignedBox boundingBox;
    Matrix4 matrix;
    ShaderMaterial* material = nullptr;
};
