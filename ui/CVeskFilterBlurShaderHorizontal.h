#pragma once
// First blur pass: the material's picture copied as it is (colour only,
// alpha 0) into the half-size target. Registered as
// "CVESK_VeskFilterBlurShaderHorizontal"; reads a CVeskFilterBlurMaterial.
#include "engine/shaders/Shader.h"

namespace CVesk {

class CVeskFilterBlurShaderHorizontal : public Shader {
public:
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;
};

}  // namespace CVesk
