/*
 * PreRender programs the texture coordinates and TEV stages for one batch, each stage passing its
 * result on through CPREV and APREV: diffuse, light map, shadow or pass-through, then reflection.
 * PostRender unbinds the same slots from the same units, so it must be given the material
 * PreRender had. A material of another class still draws, without shadows.
 */
#include "effects/MetalShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/MetalShaderMaterial.h"
#include "effects/ShaderColor.h"
#include "effects/ShaderUtil.h"
#include "effects/ShadowCaster.h"
#include "effects/SphereMapCoordinates.h"
#include "effects/TevStageSetUp.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(MetalShader)

void MetalShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
    MaterialSlotBinding::Bind(material, 5, 1);
    MaterialSlotBinding::Bind(material, 6, 2);
    const auto* metal = dynamic_cast<const MetalShaderMaterial*>(material);
    const bool shadows = metal != nullptr && metal->renderShadows;
    // The fallback equals the default in MetalShaderMaterial.
    const float reflection = metal != nullptr ? metal->reflectionIntensity : 0.25f;

    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    if (shadows) {
        ShaderUtil::SetupProjectiveTextureMatrix(ShadowCaster::GetProjectiveMatrix(), GX_TEXMTX0);
        GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    }
    SphereMapCoordinates::LoadMatrices(GX_TEXMTX1);
    SphereMapCoordinates::Generate(GX_TEXCOORD3, GX_TEXMTX1);
    GXSetNumTexGens(4);

    const u8 k = ShaderColor::ToByte(reflection);
    GXSetTevKColor(GX_KCOLOR0, GXColor{k, k, k, k});
    GXSetTevDirect(GX_TEVSTAGE0);

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    TevStageSetUp::Color(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);

    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    // Previous colour x light map x 2, so a light map of 0.5 leaves the diffuse colour unchanged
    // and brighter texels lift it.
    TevStageSetUp::Color(1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CS_SCALE_2);
    TevStageSetUp::Alpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);

    if (shadows) {
        // Unit 7 is not bound in this method, so the shadow map must already be there.
        GXSetTevOrder(GXTevStageID(2), GX_TEXCOORD2, GX_TEXMAP7, GX_COLOR_NULL);
        TevStageSetUp::Color(2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    } else {
        GXSetTevOrder(GXTevStageID(2), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        // Passes the colour through, so the reflection stays at stage 3 and the stage count at 4.
        TevStageSetUp::Color(2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    }
    TevStageSetUp::Alpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);

    GXSetTevOrder(GXTevStageID(3), GX_TEXCOORD3, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevKColorSel(GXTevStageID(3), GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GXTevStageID(3), GX_TEV_KASEL_K0_A);
    // Blends from the previous colour to the cube map by k: with an intensity of 0.25, 0.8 and 0.4
    // give about 0.75 x 0.8 + 0.25 x 0.4 = 0.7.
    TevStageSetUp::Color(3, GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    TevStageSetUp::Alpha(3, GX_CA_APREV, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);

    GXSetNumTevStages(4);
    GXSetNumIndStages(0);
}

void MetalShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
    MaterialSlotBinding::Unbind(material, 5, 1);
    MaterialSlotBinding::Unbind(material, 6, 2);
}
