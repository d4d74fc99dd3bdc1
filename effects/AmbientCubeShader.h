#pragma once
// Registered for the ambient-cube surface; it programs nothing, so the batch draws with the
// set-up the previous shader left.
#include "engine/shaders/Shader.h"

class AmbientCubeShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
