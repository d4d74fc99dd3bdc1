#pragma once
// Binds the material's first texture to unit 0 and programs nothing else:
// the pipeline set-up is left as the previous shader made it.
#include "engine/shaders/Shader.h"

class TextureScatteringShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
