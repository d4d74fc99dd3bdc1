#pragma once
// The trainer's body and clothes: the default and rim lightmaps.
#include "engine/shaders/Shader.h"

class RimLightShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
