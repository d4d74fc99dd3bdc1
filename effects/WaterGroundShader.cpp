/*
 * Draws the ground in two TEV stages: a diffuse lookup bent by the normal map and tinted, then the
 * light map. PreRender binds the textures, advances the shared scroll, reads the material's tint
 * and programs the stages; PostRender undoes the bindings and the indirect lookup. The motion and
 * normal map are static, so all materials drawn with this shader share them.
 */
#include "effects/WaterGroundShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/SharedTextureBinding.h"
#include "effects/TevStageSetUp.h"
#include "effects/TextureMatrixLoad.h"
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
    // Runs on each PreRender call, so several batches in one frame move the scroll several times.
    motion.Update(TimeInfo::Instance()->timeStep);

    // Another class of material (or none) is drawn with the defaults.
    const auto* found = dynamic_cast<const WaterGroundShaderMaterial*>(material);
    const WaterSurfaceTint tint = found != nullptr ? WaterSurfaceTint::Of(*found) : WaterSurfaceTint();
    const float u = tint.uvScale;
    const float w = tint.waveSpeed;
    const Vector3& wave = motion.GetWave();
    // The first two rows give s' = u s + w wave.x and t' = u t + w wave.y. With u = 2, w = 0.5 and
    // wave.x = 0.4, s = 0.25 becomes 0.7.
    const Matrix4 scroll(u, 0.0f, 0.0f, w * wave.x, 0.0f, u, 0.0f, w * wave.y, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, 1.0f);
    TextureMatrixLoad::Load2x4(scroll, GX_TEXMTX0);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    // Uses the same vertex set as the diffuse, but only this coordinate scrolls: the ripples move
    // while the ground stays in place.
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(3);
    GXSetNumChans(0);

    GXSetTevColor(GX_TEVREG0, tint.Register());

    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD2, GX_TEXMAP2);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    const f32 offsets[2][3] = {{tint.refraction, 0.0f, 0.0f}, {0.0f, tint.refraction, 0.0f}};
    // The exponent 1 doubles the offsets, so a refraction of 0.1 shifts the lookup by 0.2 per unit
    // of the biased normal map value.
    GXSetIndTexMtx(GX_ITM_0, offsets, 1);

    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // Blends (1 - A0) x texture + A0 x C0, so the alpha of register 0 is the tint's weight: 0
    // keeps the diffuse, 1 replaces it by the water colour.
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
    // Without this a following shader that leaves the direct mode alone, such as TerrainMixShader,
    // would draw with the indirect shift.
    GXSetTevDirect(GX_TEVSTAGE0);
}
