#pragma once
// Lights a textured surface with the scene's directional light through the
// pipeline's hardware light 0: texture x (ambient + clamped N.L x light
// colour), with the texture's alpha. Without a light (no level) it lights
// with a new light's values.
#include "engine/shaders/Shader.h"

class DirectionalLightShader : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    // Unbinds the texture and hands both channels back to plain vertex colours.
    void PostRender(const ShaderMaterial* material) const override;
};
