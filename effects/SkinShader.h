#pragma once
// The trainer's skin, lit by the dynamic lightmaps the trainer's pass binds.
#include "engine/shaders/Shader.h"

class SkinShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
