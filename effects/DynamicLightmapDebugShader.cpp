/*
 * Adds a texture's alpha onto its colour; the cached step sets up the combiner, and the material's
 * diffuse texture is bound before drawing and unbound after it.
 */
#include "effects/DynamicLightmapDebugShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "engine/shaders/EngineShaderSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(DynamicLightmapDebugShader)

void DynamicLightmapDebugShader::CachedPreRender() const {
    // texture colour x 1 + texture alpha
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_TEXA};
    // Only the last input is set, so the texture's alpha passes through unchanged.
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA};
    EngineShaderSetUp::Apply(0, true, kColor, kAlpha);
}

void DynamicLightmapDebugShader::PreRender(const ShaderMaterial* material) const {
    EngineShaderSetUp::BindDiffuse(material);
}

void DynamicLightmapDebugShader::PostRender(const ShaderMaterial* material) const {
    EngineShaderSetUp::UnbindDiffuse(material);
}
