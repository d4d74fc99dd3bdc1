#pragma once
// Lightmapped surfaces with two decal settings: the diffuse texture, a decal and the light map.
#include "engine/shaders/Shader.h"

class TwoDecalsShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
