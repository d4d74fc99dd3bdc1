/*
 * Multiplies the diffuse texture by the rasterised vertex colour, in colour and alpha alike.
 */
#include "engine/shaders/TextureColorShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, TextureColorShader)

void TextureColorShader::CachedPreRender() const {
    // With a and d zero, d + (1 - c) * a + c * b comes down to b * c: texel 0.5 times vertex
    // colour 0.5 gives 0.25.
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO};
    EngineShaderSetUp::Apply(1, true, kColor, kAlpha);
}

void TextureColorShader::PreRender(const ShaderMaterial* material) const { EngineShaderSetUp::BindDiffuse(material); }

void TextureColorShader::PostRender(const ShaderMaterial* material) const { EngineShaderSetUp::UnbindDiffuse(material); }
