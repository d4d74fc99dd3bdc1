#include "effects/WaterGroundShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/SharedTextureBinding.h"
#include "effects/TevStageSetUp.h"
#include "effects/WaterGroundShaderMaterial.h"
#include "effects/WaterSurfaceTint.h"
#include "engine/frame/TimeInfo.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(WaterGroundShader)

void WaterGroundShader::PreRenderFlags(const ShaderMaterial*) {}

void WaterGroundShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
    MaterialSlotBinding::Bind(material, 5, 1);
    SharedTextureBinding::Bind(2, normal);
    motion.Update(TimeInfo::Instance()->timeStep);

    // Another class of material (or none) is drawn with the defaults.
    const auto* found = dynamic_cast<const WaterGroundShaderMaterial*>(material);
    const WaterSurfaceTint tint = found != nullptr ? WaterSurfaceTint::Of(*found) : WaterSurfaceTint();
    motion.LoadScroll(tint.uvScale, tint.waveSpeed, GX_TEXMTX0);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(3);
    GXSetNumChans(0);

    GXSetTevColor(GX_TEVREG0, tint.Register());

    GroundWaveMotion::SetRefraction(GX_TEXCOORD2, GX_TEXMAP2, tint.refraction);

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    TevStageSetUp::Color(0, GX_CC_TEXC, GX_CC_C0, GX_CC_A0, GX_CC_ZERO);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);

    GXSetTevDirect(GXTevStageID(1));
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    TevStageSetUp::Color(1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CS_SCALE_2);
    TevStageSetUp::Alpha(1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetNumTevStages(2);
}

void WaterGroundShader::PostRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Unbind(material, 0, 0);
    MaterialSlotBinding::Unbind(material, 5, 1);
    SharedTextureBinding::Unbind(2, normal);
    GXSetTevDirect(GX_TEVSTAGE0);
}
