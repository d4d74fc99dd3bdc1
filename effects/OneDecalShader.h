#pragma once
// Lightmapped surfaces: the diffuse texture and one decal, optionally the trainer's shadow.
#include "engine/shaders/Shader.h"

class OneDecalShader : public Shader {
public:
    // Binds the material's textures (present slots only) and programs the stages.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
