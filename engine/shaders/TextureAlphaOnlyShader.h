#pragma once
// Draws the slot-0 texture's alpha as grey, with zero alpha.
#include "engine/shaders/Shader.h"

class TextureAlphaOnlyShader : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
