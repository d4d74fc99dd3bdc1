/*
 * Draws without a queue: Queue has the object render itself at once through this renderer, and
 * each RenderPrimitives overload passes the material and call to the shader that Choose returns.
 * While lockedShaderStack is not empty, its top replaces the caller's shader. The stack is static,
 * so a lock affects all instances.
 */
#include "engine/device/ImmediateRenderer.h"

#include <cassert>

#include "engine/render/RenderObject.h"
#include "engine/shaders/Shader.h"

void ImmediateRenderer::Queue(RenderObject* object) {
    if (object != nullptr) object->Render(this);
}

void ImmediateRenderer::RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                         const BufferDrawCall& call) {
    Choose(shader)->RenderPrimitives(material, call);
}

void ImmediateRenderer::RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const DrawCall& call) {
    Choose(shader)->RenderPrimitives(material, call);
}

void ImmediateRenderer::RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                         const IndexedBufferDrawCall& call) {
    Choose(shader)->RenderPrimitives(material, call);
}

void ImmediateRenderer::RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                         const IndexedDrawCall& call) {
    Choose(shader)->RenderPrimitives(material, call);
}

void ImmediateRenderer::RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                                         const CommandBufferDrawCall& call) {
    Choose(shader)->RenderPrimitives(material, call);
}

// Locks nest: after A and then B, draws use B until one unlock brings A back. Only the pointer is
// kept, so the shader must outlive its lock.
void ImmediateRenderer::LockShader(Shader* shader) { lockedShaderStack.push_back(shader); }

void ImmediateRenderer::UnlockShader() {
    assert(!lockedShaderStack.empty() && "ImmediateRenderer::UnlockShader with no shader locked");
    // Tested again because assert vanishes in release builds, and pop_back on an empty vector is
    // undefined.
    if (!lockedShaderStack.empty()) lockedShaderStack.pop_back();
}
