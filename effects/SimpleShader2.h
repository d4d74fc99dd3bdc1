#pragma once
// Lightmapped surfaces: the diffuse texture times the light map, optionally the trainer's shadow.
#include "engine/shaders/Shader.h"

class SimpleShader2 : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
