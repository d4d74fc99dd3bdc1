/*
 * Brackets vertices that the caller writes directly into the FIFO. Begin stores the shader and
 * material in static members for End to use, so only one primitive can be open at a time and both
 * objects must live until End.
 */
#include "engine/device/RenderImmediate.h"

#include <cassert>

#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/Shader.h"
#include "platform/gx/GX.h"

void RenderImmediate::Begin(const Shader* shader_, const ShaderMaterial* material_,
                            const VertexDeclaration* declaration, PrimitiveType type, unsigned vertexCount, unsigned) {
    // The count is 16-bit: a larger one would leave the FIFO out of step.
    assert(vertexCount <= 0xFFFF && "RenderImmediate::Begin: more than 65,535 vertices");
    if (vertexCount > 0xFFFF || shader_ == nullptr || declaration == nullptr) return;
    beginCalled = true;
    shader = shader_;
    material = material_;
    // Shader state and vertex layout must be set before GXBegin, after which only vertex data may
    // follow.
    shader->RenderProlog(material);
    declaration->Bind(GX_DIRECT);
    GXBegin(GXPrimitive(type), GX_VTXFMT0, u16(vertexCount));
}

void RenderImmediate::End() {
    // After a refused Begin, or a second End, there is no primitive to close and no epilogue to
    // run.
    if (!beginCalled) return;
    beginCalled = false;
    GXEnd();
    shader->RenderEpilog(material);
}
