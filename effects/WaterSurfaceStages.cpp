/*
 * Programs the three TEV stages of a water surface and afterwards puts back the settings that
 * other shaders would inherit. Stages 0 and 1 build only the alpha, and stage 2 supplies the
 * colour and carries that alpha through. GX state persists between draws, so Restore belongs after
 * the draw that used Program.
 */
#include "effects/WaterSurfaceStages.h"

#include "effects/TevStageSetUp.h"
#include "platform/gx/GX.h"

void WaterSurfaceStages::Program(float refraction) {
    GXSetNumChans(0);
    // Table 1 delivers the texture's red in the alpha channel, so GX_CA_TEXA in stage 0 reads red.
    // Stage 1 keeps its own swap mode and reads the real alpha.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);

    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD2, GX_TEXMAP2);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    const f32 offsets[2][3] = {{refraction, 0.0f, 0.0f}, {0.0f, refraction, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, offsets, 1);

    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    TevStageSetUp::Color(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    TevStageSetUp::Alpha(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);

    GXSetTevDirect(GXTevStageID(1));
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevKAlphaSel(GXTevStageID(1), GX_TEV_KASEL_K0_A);
    TevStageSetUp::Color(1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
    // Gives (1 - k) x texture alpha + k x previous alpha, with k from constant 0. For k = 0.25
    // that is three quarters of the alpha and one quarter of the red. Program does not load the
    // constant, so it must be set before drawing.
    TevStageSetUp::Alpha(1, GX_CA_TEXA, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);

    GXSetTevIndirect(GXTevStageID(2), GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                     GX_FALSE, GX_FALSE, GX_ITBA_OFF);
    GXSetTevOrder(GXTevStageID(2), GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    TevStageSetUp::Color(2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    TevStageSetUp::Alpha(2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetNumTevStages(3);
}

void WaterSurfaceStages::Restore() {
    // Without this, the next shader using stage 2 would still have its coordinates shifted by the
    // indirect texture.
    GXSetTevDirect(GXTevStageID(2));
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}
