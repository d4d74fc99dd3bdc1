#pragma once
// A drawable mesh: one vertex buffer and batches of (material, shader, draw),
// drawn through a renderer under the mesh's own matrix. Meshes built from
// animation files draw each batch by its prebuilt display list.
#include "base/math/Matrix4.h"
#include "platform/os/OSTypes.h"

class CommandBuffer;
class IndexBuffer;
class RendererInterface;
class Shader;
class ShaderMaterial;
class VertexBuffer;

class Mesh {
public:
    struct Batch {
        ShaderMaterial* material = nullptr;  // one reference
        Shader* shader = nullptr;            // one reference
        u32 primitiveType = 0x90;            // the processor's primitive code (triangles)
        u32 startIndex = 0;
        u32 indexCount = 0;                  // primitives of an indexed draw
        CommandBuffer* commandBuffer = nullptr;  // owned
    };

    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void Update(float dt);
    // All batches in order between one world-matrix push and one pop.
    void Render(RendererInterface* renderer) const;
    void RenderBatch(unsigned index, RendererInterface* renderer) const;

    VertexBuffer* vertexBuffer = nullptr;  // one reference
    IndexBuffer* indexBuffer = nullptr;    // owned; null for meshes built from animation files
    Batch* batches = nullptr;              // one array (new[])
    u32 batchCount = 0;
    // Scratch of the builder, one slot per material binding; empty after building.
    ShaderMaterial** materials = nullptr;
    u32 materialCount = 0;
    Matrix4 matrix;

private:
    void DrawBatch(const Batch& batch, RendererInterface* renderer) const;
};
