#pragma once
// The trainer's body and clothes, the console's variant of the rim-light shader.
#include "engine/shaders/Shader.h"

class RimLightShaderWii : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
