#pragma once
// Registered for the vertical blur pass; it programs nothing, so the batch draws with the
// set-up the previous shader left.
#include "engine/shaders/Shader.h"

class BlurVerticalShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
