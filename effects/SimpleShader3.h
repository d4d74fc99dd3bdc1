#pragma once
// Lightmapped surfaces: the diffuse texture, a decal and the light map, optionally the trainer's shadow.
#include "engine/shaders/Shader.h"

class SimpleShader3 : public Shader {
public:
    // Nothing per material.
    void PreRenderFlags(const ShaderMaterial* material) override;
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
