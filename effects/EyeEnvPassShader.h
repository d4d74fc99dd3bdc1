#pragma once
// The eyes' environment pass: binds the eye textures only.
#include "engine/shaders/Shader.h"

class EyeEnvPassShader : public Shader {
public:
    // Binds slot 0 to unit 0, slot 4 to unit 1 and slot 1 to unit 2 (present
    // slots only); programs nothing.
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
