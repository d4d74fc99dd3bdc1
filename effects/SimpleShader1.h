#pragma once
// Lightmapped surfaces: the diffuse texture, optionally the trainer's shadow.
#include "engine/shaders/Shader.h"

class SimpleShader1 : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
