#pragma once
// The UI's shader: everything a movie draws. Four stages give, per channel,
// ((vertex colour x current colour) x texture) x multiplier
// + vertex alpha x offset, clamped at every stage. Registered as
// "CVESK_VeskShader"; reads a CVeskShaderMaterial.
#include "base/core/Object.h"
#include "engine/shaders/Shader.h"
#include "platform/gx/GXEnum.h"

class Vector4;

namespace CVesk {

class CVeskShader : public Shader, public Object {
public:
    void PreRenderFlags(const ShaderMaterial* material) override;
    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    // A register colour: each component clamped to 0-1, x 255, truncated.
    static GXColor ToRegister(const Vector4& v);
};

}  // namespace CVesk
