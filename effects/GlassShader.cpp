/*
 * Programs the graphics pipeline for glass in three stages: the first two each store a texture in
 * a register, and the third blends the registers by the fresnel texture. PreRender binds the
 * textures, sets up coordinates and stages, and PostRender must follow with the same material to
 * release the units. The fresnel pointer is static, so a change reaches every later batch, and it
 * should not change between the two calls.
 */
#include "effects/GlassShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/GlassShaderMaterial.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/ShaderColor.h"
#include "effects/SharedTextureBinding.h"
#include "effects/SphereMapCoordinates.h"
#include "effects/TevStageSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(GlassShader)

void GlassShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
    MaterialSlotBinding::Bind(material, 6, 1);
    SharedTextureBinding::Bind(2, fresnel);
    const auto* glass = dynamic_cast<const GlassShaderMaterial*>(material);
    // A material of another class counts as transparency 1, which makes the added alpha below 0.
    const float transparency = glass != nullptr ? glass->transparency : 1.0f;

    SphereMapCoordinates::LoadMatrices(GX_TEXMTX0);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    SphereMapCoordinates::Generate(GX_TEXCOORD1, GX_TEXMTX0);
    // Uses the same matrix as coordinate 1, so the fresnel lookup and the reflection are sampled
    // at the same place.
    SphereMapCoordinates::Generate(GX_TEXCOORD2, GX_TEXMTX0);
    GXSetNumTexGens(3);

    // Transparency 1 gives 0 and leaves the blended alpha alone; smaller values add more and make
    // the glass more opaque.
    const u8 k = ShaderColor::ToByte(1.0f - transparency);
    GXSetTevKColor(GX_KCOLOR0, GXColor{k, k, k, k});
    for (u32 stage = 0; stage < 3; ++stage) GXSetTevDirect(GXTevStageID(stage));

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // A stage computes d + (1 - c) * a + c * b. With a, b and c zero the texture passes through
    // unchanged into register 0, where the third stage finds it as C0 and A0.
    TevStageSetUp::Color(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_CS_SCALE_1, GX_TEVREG0);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_CS_SCALE_1, GX_TEVREG0);

    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    TevStageSetUp::Color(1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_CS_SCALE_1, GX_TEVREG1);
    TevStageSetUp::Alpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_CS_SCALE_1, GX_TEVREG1);

    GXSetTevOrder(GXTevStageID(2), GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevKAlphaSel(GXTevStageID(2), GX_TEV_KASEL_K0_A);
    // Here c is the fresnel texel: 0 shows the diffuse, 1 the reflection, and 0.25 gives three
    // quarters diffuse and one quarter reflection.
    TevStageSetUp::Color(2, GX_CC_C0, GX_CC_C1, GX_CC_TEXC, GX_CC_ZERO);
    // The same blend on the alphas, with the constant from K0 as the added term d.
    TevStageSetUp::Alpha(2, GX_CA_A0, GX_CA_A1, GX_CA_TEXA, GX_CA_KONST);

    GXSetNumTevStages(3);
    GXSetNumIndStages(0);
}

void GlassShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
    MaterialSlotBinding::Unbind(material, 6, 1);
    SharedTextureBinding::Unbind(2, fresnel);
}
