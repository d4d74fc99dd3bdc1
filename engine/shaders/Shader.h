#pragma once
// A fixed-function set-up of the texture-environment pipeline and the code
// that feeds it from a material. Shared per class and cached by the
// ShaderManager; every draw goes through RenderPrimitives.
#include "base/core/ReferenceCounted.h"
#include "engine/device/DrawCalls.h"

class ShaderMaterial;

class Shader : public ReferenceCounted {
public:
    Shader() = default;
    // Removes the shader from the manager's cache.
    ~Shader() override;

    // Per-material choices recorded before the set-up.
    virtual void PreRenderFlags(const ShaderMaterial* material);
    // The material-independent set-up and its undoing.
    virtual void CachedPreRender() const;
    virtual void CachedPostRender() const;
    // The material-dependent set-up (textures, colours) and its undoing.
    virtual void PreRender(const ShaderMaterial* material) const;
    virtual void PostRender(const ShaderMaterial* material) const;

    // Set-up, matrices, changed states and texture stages; then the caller draws.
    void RenderProlog(const ShaderMaterial* material) const;
    void RenderEpilog(const ShaderMaterial* material) const;

    template <class DrawCallType>
    void RenderPrimitives(const ShaderMaterial* material, const DrawCallType& call) const;
};
