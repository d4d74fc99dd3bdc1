#pragma once
// Draws the material's first texture as it is (a debugging view of its mip
// levels). With no material, or slot 0 not needed or empty, it binds nothing
// but still programs its stage.
#include "engine/shaders/Shader.h"

class ShowMipMapShader : public Shader {
public:
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};
