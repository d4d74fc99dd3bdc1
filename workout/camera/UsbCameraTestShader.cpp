/*
 * Turns the camera's YUY2 texels into RGB on the graphics processor's TEV stages. The stage table
 * is plain data; PreRender loads it together with three texture coordinates, a swap table and the
 * matrix constants, and PostRender puts the shared state back. UsbCamera::Render must supply
 * vertices with three coordinate sets and bind the mask to map 1, since stage 3 reads it to decide
 * which neighbour's chroma to use.
 */
#include "workout/camera/UsbCameraTestShader.h"

#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/EngineShaderSetUp.h"
#include "engine/shaders/ShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"

VORTANE_AUTO_REGISTER(Shader, UsbCameraTestShader)

namespace {

// One stage: d + (1 - c) a + c b, then bias and scale.
struct UsbCameraStage {
    GXTexCoordID coord;
    u32 map;
    // In the order a, b, c, d. With a, b and c zero a stage just passes d on, which is how stages
    // 1 and 2 carry the luma along.
    GXTevColorArg colour[4];
    GXTevBias bias;
    GXTevScale scale;
    GXBool colourClamp;
    GXTevRegID colourOut;
    GXTevAlphaArg alpha[4];
    GXTevRegID alphaOut;
};

// Stages 0-2 gather luma and the chroma of the pixel and both neighbours;
// stage 3 picks U and V with the mask; stages 4-6 apply the colour matrix.
constexpr UsbCameraStage kUsbCameraStages[7] = {
    {GX_TEXCOORD0, GX_TEXMAP0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
     GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVREG0},
    {GX_TEXCOORD1, GX_TEXMAP0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
     GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVREG1},
    {GX_TEXCOORD2, GX_TEXMAP0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
     GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEVPREV},
    {GX_TEXCOORD0, GX_TEXMAP1, {GX_CC_A0, GX_CC_APREV, GX_CC_TEXA, GX_CC_ZERO}, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
     GX_TEVREG1, {GX_CA_A1, GX_CA_A0, GX_CA_TEXA, GX_CA_ZERO}, GX_TEVREG1},
    {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, {GX_CC_C2, GX_CC_KONST, GX_CC_C1, GX_CC_ZERO}, GX_TB_ZERO, GX_CS_SCALE_1,
     GX_FALSE, GX_TEVREG1, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO}, GX_TEVPREV},
    {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, {GX_CC_C0, GX_CC_KONST, GX_CC_A1, GX_CC_C1}, GX_TB_ZERO, GX_CS_SCALE_1,
     GX_FALSE, GX_TEVREG1, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEVPREV},
    {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, {GX_CC_CPREV, GX_CC_KONST, GX_CC_HALF, GX_CC_C1}, GX_TB_SUBHALF, GX_CS_SCALE_2,
     GX_TRUE, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO}, GX_TEVPREV},
};

}  // namespace

void UsbCameraTestShader::PreRender(const ShaderMaterial* material) const {
    EngineShaderSetUp::BindDiffuse(material);
    GXSetNumChans(0);
    GXSetNumTexGens(3);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX2, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(7);
    GXSetNumIndStages(0);
    // Table 1 puts the texel's first byte (luma) in colour, its second (chroma) in alpha.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_RED);
    // Stage 0 writes only the alpha of register 0, so this colour survives until stage 5 reads it.
    GXSetTevColor(GX_TEVREG0, GXColor{0, 91, 0, 255});
    GXSetTevColor(GX_TEVREG2, GXColor{0, 44, 0, 255});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 227, 255});
    GXSetTevKColor(GX_KCOLOR1, GXColor{180, 0, 0, 255});
    // Stage 6 doubles the sum of the chroma terms, half the luma and half this constant, less 128.
    // For green with both chroma bytes at 128, the terms are (44 + 91) * 127 / 255, about 67;
    // doubled, plus 122, less 256, that adds about 0 to the luma, so grey stays grey.
    GXSetTevKColor(GX_KCOLOR2, GXColor{76, 122, 28, 255});
    for (u32 i = 0; i < 7; ++i) {
        const UsbCameraStage& s = kUsbCameraStages[i];
        const GXTevStageID stage = GXTevStageID(GX_TEVSTAGE0 + i);
        GXSetTevDirect(stage);
        GXSetTevOrder(stage, s.coord, s.map, GX_COLOR_NULL);
        // The mask in stage 3 needs its real alpha, so only the three frame lookups use the
        // swapped table.
        const GXTevSwapSel swap = i < 3 ? GX_TEV_SWAP1 : GX_TEV_SWAP0;
        GXSetTevSwapMode(stage, swap, swap);
        GXSetTevColorIn(stage, s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
        GXSetTevColorOp(stage, GX_TEV_ADD, s.bias, s.scale, s.colourClamp, s.colourOut);
        GXSetTevAlphaIn(stage, s.alpha[0], s.alpha[1], s.alpha[2], s.alpha[3]);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, s.alphaOut);
        // Stages 4, 5 and 6 take constants K0, K1 and K2 in turn; the earlier stages use none.
        if (i >= 4) GXSetTevKColorSel(stage, GXTevKColorSel(GX_TEV_KCSEL_K0 + (i - 4)));
    }
}

void UsbCameraTestShader::PostRender(const ShaderMaterial* material) const {
    if (material != nullptr && material->GetTexture(0) != nullptr) EngineShaderSetUp::UnbindDiffuse(material);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    for (u32 i = 0; i < 3; ++i) GXSetTevSwapMode(GXTevStageID(GX_TEVSTAGE0 + i), GX_TEV_SWAP0, GX_TEV_SWAP0);
}
