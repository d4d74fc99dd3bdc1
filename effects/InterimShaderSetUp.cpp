/*
 * Sets up a single stage that outputs the texture of slot 0 unchanged, for shaders without a
 * set-up of their own.
 */
#include "effects/InterimShaderSetUp.h"

#include "effects/MaterialSlotBinding.h"
#include "engine/shaders/EngineShaderSetUp.h"

void InterimShaderSetUp::PreRender(const ShaderMaterial* material) {
    // Only the last argument, the added term, is not zero, so texture colour and alpha pass
    // straight through.
    static const GXTevColorArg kColor[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC};
    static const GXTevAlphaArg kAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA};
    MaterialSlotBinding::Bind(material, 0, 0);
    EngineShaderSetUp::Apply(0, true, kColor, kAlpha);
}

void InterimShaderSetUp::PostRender(const ShaderMaterial* material) { MaterialSlotBinding::Unbind(material, 0, 0); }
