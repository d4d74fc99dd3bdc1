#pragma once
// Draws every queued object at once; a locked shader (the shadow pass) replaces
// the shader of every draw.
#include <vector>

#include "engine/device/RendererInterface.h"

class ImmediateRenderer : public RendererInterface {
public:
    void Queue(RenderObject* object) override;
    void Submit() override {}
    void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const BufferDrawCall& call) override;
    void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const DrawCall& call) override;
    void RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                          const IndexedBufferDrawCall& call) override;
    void RenderPrimitives(const Shader* shader, const ShaderMaterial* material, const IndexedDrawCall& call) override;
    void RenderPrimitives(const Shader* shader, const ShaderMaterial* material,
                          const CommandBufferDrawCall& call) override;

    static void LockShader(Shader* shader);
    // Popping an empty stack asserts (debug) and does nothing.
    static void UnlockShader();
    static size_t GetLockedCount() { return lockedShaderStack.size(); }

private:
    static const Shader* Choose(const Shader* shader) {
        return lockedShaderStack.empty() ? shader : lockedShaderStack.back();
    }
    static inline std::vector<Shader*> lockedShaderStack;
};
