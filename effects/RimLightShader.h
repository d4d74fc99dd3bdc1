#pragma once
// The trainer's body and clothes: the default and rim lightmaps.
#include "engine/shaders/Shader.h"

class RimLightShader : public Shader {
public:
    // Interim set-up (slot 0 as the engine's texture shader draws it): the
    // full pipeline set-up comes later.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
