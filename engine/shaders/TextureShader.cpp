/*
 * Passes the diffuse texture's colour and alpha through unchanged, ignoring the vertex colour.
 */
#include "engine/shaders/TextureShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, TextureShader)

void TextureShader::CachedPreRender() const {
    // Only d of d + (1 - c) * a + c * b is non-zero, so a texel of 0.5 comes out as 0.5.
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA};
    EngineShaderSetUp::Apply(0, true, kColor, kAlpha);
}

void TextureShader::PreRender(const ShaderMaterial* material) const { EngineShaderSetUp::BindDiffuse(material); }

void TextureShader::PostRender(const ShaderMaterial* material) const { EngineShaderSetUp::UnbindDiffuse(material); }
