/*
 * Splits the work in two: a cached combiner set-up, and a texture binding for each material.
 */
#pragma once
// Draws the material's slot-0 texture.
#include "engine/shaders/Shader.h"

class TextureShader : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
