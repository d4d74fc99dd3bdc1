/*
 * Routes the diffuse texture's alpha into the colour result and binds that texture for the length
 * of the draw.
 */
#include "engine/shaders/TextureAlphaOnlyShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"

VORTANE_AUTO_REGISTER(Shader, TextureAlphaOnlyShader)

void TextureAlphaOnlyShader::CachedPreRender() const {
    // Inputs a, b, c, d of d + (1 - c) * a + c * b: only d is left, so alpha 0.5 gives (0.5, 0.5,
    // 0.5).
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXA};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
    EngineShaderSetUp::Apply(0, true, kColor, kAlpha);
}

void TextureAlphaOnlyShader::PreRender(const ShaderMaterial* material) const { EngineShaderSetUp::BindDiffuse(material); }

void TextureAlphaOnlyShader::PostRender(const ShaderMaterial* material) const { EngineShaderSetUp::UnbindDiffuse(material); }
