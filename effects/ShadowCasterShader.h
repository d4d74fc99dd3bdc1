#pragma once
// Fills the shadow caster's pass with the light's shadow colour (colour
// register 0), whatever the textures and vertex colours; the material is not
// read.
#include "engine/shaders/Shader.h"

class ShadowCasterShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
