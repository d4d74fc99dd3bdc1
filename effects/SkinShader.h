#pragma once
// The trainer's skin, lit by the dynamic lightmaps the trainer's pass binds.
#include "engine/shaders/Shader.h"

class SkinShader : public Shader {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
