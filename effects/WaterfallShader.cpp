/*
 * Draws a waterfall batch by scrolling three texture layers, blending them in TEV stages 0 to 2
 * and multiplying by the light map in stage 3. PreRender binds the textures, pushes the blend
 * states, advances the offsets and programs GX. PostRender undoes the bindings and the states, so
 * the two must be called as a pair around the draw. The offsets are static, so they continue from
 * batch to batch whichever material is drawn.
 */
#include "effects/WaterfallShader.h"

#include "effects/FamilyShaderRegistration.h"
#include "effects/MaterialSlotBinding.h"
#include "effects/TevStageSetUp.h"
#include "effects/TextureMatrixLoad.h"
#include "effects/WaterfallShaderMaterial.h"
#include "engine/frame/TimeInfo.h"
#include "platform/gx/GX.h"

HALC_FAMILY_SHADER(WaterfallShader)

void WaterfallShader::PreRender(const ShaderMaterial* material) const {
    MaterialSlotBinding::Bind(material, 0, 0);
    MaterialSlotBinding::Bind(material, 1, 1);
    MaterialSlotBinding::Bind(material, 5, 2);
    renderStates.Set(RenderState::BlendMode, 1);
    renderStates.Set(RenderState::BlendSrc, 4);
    renderStates.Set(RenderState::BlendDst, 5);

    // Another class of material (or none) scrolls at the default speeds.
    const auto* fall = dynamic_cast<const WaterfallShaderMaterial*>(material);
    const float dt = TimeInfo::Instance()->timeStep;
    // Speeds are in texture repeats per unit of time: -0.25 with a time step of 0.02 moves the
    // layer by -0.005. Two batches in one frame move the shared offsets twice.
    uvTranslation[0] += (fall != nullptr ? fall->uvTranslation0 : Vector2(0.0f, -0.25f)) * dt;
    uvTranslation[1] += (fall != nullptr ? fall->uvTranslation1 : Vector2(0.0f, -0.55f)) * dt;
    uvTranslation[2] += (fall != nullptr ? fall->uvTranslation2 : Vector2(0.0f, -0.5f)) * dt;
    const u32 matrices[3] = {GX_TEXMTX0, GX_TEXMTX1, GX_TEXMTX2};
    for (unsigned i = 0; i < 3; ++i)
        TextureMatrixLoad::LoadTranslation2x4(uvTranslation[i].x, uvTranslation[i].y, matrices[i]);

    // The matrices run opposite to the coordinates: coordinate 0 takes matrix 2, the bottom layer,
    // and coordinate 2 takes matrix 0, the top one. This lets the loop below use the stage number
    // as the coordinate number. The light map coordinate uses the identity, so it does not scroll.
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX1, GX_TEXMTX2, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX2, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTexGens(4);
    GXSetNumChans(0);

    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    TevStageSetUp::Color(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    for (u32 stage = 1; stage <= 2; ++stage) {
        GXSetTevOrder(GXTevStageID(stage), GXTexCoordID(stage), GX_TEXMAP0, GX_COLOR_NULL);
        // Gives previous x (1 - texture alpha) + texture x texture alpha, so a texel with alpha
        // 0.25 covers a quarter of the layers beneath it.
        TevStageSetUp::Color(stage, GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        // prev.a + tex.a, clamped.
        TevStageSetUp::Alpha(stage, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    }
    GXSetTevOrder(GXTevStageID(3), GX_TEXCOORD3, GX_TEXMAP2, GX_COLOR_NULL);
    // Doubles the product of layers and light map, so a light value of 0.5 leaves the colour
    // unchanged and higher values brighten it.
    TevStageSetUp::Color(3, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_CS_SCALE_2);
    TevStageSetUp::Alpha(3, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetNumTevStages(4);
    // Indirect stages left on by an earlier shader would otherwise stay enabled for this draw.
    GXSetNumIndStages(0);
}

void WaterfallShader::PostRender(const ShaderMaterial* material) const {
    // The slot and unit pairs must match those bound in PreRender.
    MaterialSlotBinding::Unbind(material, 0, 0);
    MaterialSlotBinding::Unbind(material, 1, 1);
    MaterialSlotBinding::Unbind(material, 5, 2);
    renderStates.Reset();
}
