#pragma once
// Shows a dynamic lightmap: colour = texture colour + texture alpha (the
// diffuse part with the specular part on top), alpha = texture alpha; no
// colour channels. The texture is slot 0 of the material.
#include "engine/shaders/Shader.h"

class DynamicLightmapDebugShader : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
