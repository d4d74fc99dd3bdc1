#pragma once
// The trainer's hair: the diffuse texture alone.
#include "engine/shaders/Shader.h"

class HairShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
