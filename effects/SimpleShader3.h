#pragma once
// Lightmapped surfaces: the diffuse texture, a decal and the light map, optionally the trainer's shadow.
#include "engine/shaders/Shader.h"

class SimpleShader3 : public Shader {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
