#pragma once
// The trainer's skin, the console's variant of the skin shader.
#include "engine/shaders/Shader.h"

class SkinShaderWii : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
