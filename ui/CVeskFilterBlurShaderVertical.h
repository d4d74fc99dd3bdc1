#pragma once
// Second blur pass: the material's picture moved toward the tint colour by
// the tint's alpha, (1 - a) x picture + a x tint, with the material's alpha
// as output alpha. Registered as "CVESK_VeskFilterBlurShaderVertical";
// reads a CVeskFilterBlurMaterial.
#include "engine/shaders/Shader.h"

namespace CVesk {

class CVeskFilterBlurShaderVertical : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};

}  // namespace CVesk
