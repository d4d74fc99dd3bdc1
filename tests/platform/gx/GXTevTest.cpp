// The texture environment's colour and alpha combiner.
#include "GXTestUtil.h"

using namespace gxtest;

namespace {

const GXTevStageID S0 = GX_TEVSTAGE0;
const GXTevStageID S1 = GXTevStageID(1);

// One stage over registers C0 = (100, 60, 20, 100), C1 = (200, 60, 10, 50),
// C2 = (250, 250, 250, 250); the rasterised colour is (10, 20, 30, 40).
void SetUpRegisters() {
    // Must come first, since it resets the whole state, including anything an earlier case set.
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    GXSetTevColor(GX_TEVREG0, GXColor{100, 60, 20, 100});
    GXSetTevColor(GX_TEVREG1, GXColor{200, 60, 10, 50});
    GXSetTevColor(GX_TEVREG2, GXColor{250, 250, 250, 250});
    // The stage's alpha is fixed at 0. The set-up leaves blending off and the alpha compare at
    // always, so this cannot disturb the colours being checked.
    GXSetTevAlphaIn(S0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevAlphaOp(S0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// Draws with whatever stage state the caller has set and returns one covered pixel. The vertex
// colour is the same each time, which is what makes the RASC and RASA expectations constants.
GXColor DrawPixel() {
    Rect(0, 0, 2, 2, Rgba(10, 20, 30, 40));
    return GXHostReadEfbColor(0, 0);
}

// Inputs and operation in the argument order of GXSetTevColorIn and GXSetTevColorOp, then the
// expected pixel. Blue is called bl because b is already the second input.
struct ColorCase {
    GXTevColorArg a, b, c, d;
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    u8 r, g, bl;
};

}  // namespace

// Some rows worked out for red: the half blend gives (100 + 200) / 2 = 150, the subtraction 250 -
// 100 = 150, the added half 100 + 128 = 228, and the subtracted half 100 - 128 = -28, clamped to
// 0. Scale 4 gives 400, clamped to 255, while green stays in range at 240. The last row uses C2 as
// its own blend factor: (1 - 250 / 255) * 250 is about 4.9, so 5.
TEST(GXTevTest, ColorOperationsBiasScaleAndClamp) {
    // result = (d +/- ((1 - c) a + c b) + bias) * scale, clamped to 0..255
    const ColorCase cases[] = {
        {GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 100, 60, 20},
        {GX_CC_C0, GX_CC_C1, GX_CC_ONE, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 200, 60, 10},
        {GX_CC_C0, GX_CC_C1, GX_CC_HALF, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 150, 60, 15},
        {GX_CC_ZERO, GX_CC_C0, GX_CC_ONE, GX_CC_C2, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 150, 190, 230},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, 228, 188, 148},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1, 0, 0, 0},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 200, 120, 40},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, 255, 240, 80},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, 50, 30, 10},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 10, 20, 30},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASA, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 40, 40, 40},
        {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_A0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 100, 100, 100},
        {GX_CC_C2, GX_CC_ZERO, GX_CC_C2, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 5, 5, 5},
    };
    for (const ColorCase& c : cases) {
        SetUpRegisters();
        GXSetTevColorIn(S0, c.a, c.b, c.c, c.d);
        GXSetTevColorOp(S0, c.op, c.bias, c.scale, GX_TRUE, GX_TEVPREV);
        SCOPED_TRACE(testing::Message() << "inputs " << c.a << " " << c.b << " " << c.c << " " << c.d << " op "
                                        << c.op << " bias " << c.bias << " scale " << c.scale);
        const GXColor p = DrawPixel();
        // One step of tolerance, because blend factors such as 250 / 255 do not give whole numbers
        // and the rounding is not what is tested.
        EXPECT_NEAR(c.r, p.r, 1);
        EXPECT_NEAR(c.g, p.g, 1);
        EXPECT_NEAR(c.bl, p.b, 1);
    }
}

TEST(GXTevTest, UnclampedResultsCarryNegativeValuesToTheNextStage) {
    // Only stage 0's clamp flag changes. Without it -28 survives in PREV and -28 + 128 = 100
    // restores C0's red; with it PREV holds 0 and the result is 128.
    for (GXBool clamp : {GX_FALSE, GX_TRUE}) {
        SetUpRegisters();
        GXSetNumTevStages(2);
        // Stage 0: 100 - 128 = -28 into PREV.
        GXSetTevColorIn(S0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
        GXSetTevColorOp(S0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_1, clamp, GX_TEVPREV);
        // Stage 1: PREV + 128.
        GXSetTevOrder(S1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColorIn(S1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        // The last stage clamps in both runs, so a difference in the pixel can come only from what
        // stage 0 left in PREV.
        GXSetTevColorOp(S1, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(S1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevAlphaOp(S1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        EXPECT_EQ(clamp ? 128 : 100, DrawPixel().r);
    }
}

TEST(GXTevTest, CompareOperations) {
    // d + (a compare b ? c : 0) with c = C2 (250) and d = zero.
    struct Case { GXTevOp op; GXColor a, b; u8 r, g, bl; };
    // The multi-byte compares join the components into one number. For GR16 that is green * 256 +
    // red: 2 * 256 + 0 = 512 beats 1 * 256 + 255 = 511. For BGR24 blue is the top byte, so blue 3
    // beats blue 2 although red and green are 0 against 255. R8 looks at red alone and gives one
    // verdict for all three channels.
    const Case cases[] = {
        {GX_TEV_COMP_R8_GT, {100, 0, 0, 0}, {50, 200, 0, 0}, 250, 250, 250},
        {GX_TEV_COMP_R8_GT, {50, 0, 0, 0}, {50, 0, 0, 0}, 0, 0, 0},
        {GX_TEV_COMP_R8_EQ, {50, 1, 0, 0}, {50, 2, 0, 0}, 250, 250, 250},
        {GX_TEV_COMP_GR16_GT, {0, 2, 0, 0}, {255, 1, 0, 0}, 250, 250, 250},   // green decides first
        {GX_TEV_COMP_GR16_EQ, {7, 2, 9, 0}, {7, 2, 1, 0}, 250, 250, 250},     // blue is ignored
        {GX_TEV_COMP_BGR24_GT, {0, 0, 3, 0}, {255, 255, 2, 0}, 250, 250, 250},
        {GX_TEV_COMP_BGR24_EQ, {7, 2, 9, 0}, {7, 2, 1, 0}, 0, 0, 0},
        {GX_TEV_COMP_RGB8_GT, {10, 20, 30, 0}, {20, 10, 30, 0}, 0, 250, 0},   // per component
        {GX_TEV_COMP_RGB8_EQ, {10, 20, 30, 0}, {20, 20, 30, 0}, 0, 250, 250},
    };
    for (const Case& c : cases) {
        SetUpRegisters();
        // Replaces the C0 and C1 values from SetUpRegisters and so has to follow it; C2 keeps its
        // 250 as the value a true comparison yields.
        GXSetTevColor(GX_TEVREG0, c.a);
        GXSetTevColor(GX_TEVREG1, c.b);
        GXSetTevColorIn(S0, GX_CC_C0, GX_CC_C1, GX_CC_C2, GX_CC_ZERO);
        GXSetTevColorOp(S0, c.op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        SCOPED_TRACE(testing::Message() << "op " << c.op);
        EXPECT_RGB(DrawPixel(), c.r, c.g, c.bl);
    }
}

TEST(GXTevTest, AlphaOperationsAndAlphaCompare) {
    // In row order: 40 + 100 = 140; 100 - 50 = 50; 100 > 50 holds, so 0 + 40 = 40; 50 > 100 fails,
    // so 0; 50 == 50 holds, so 50 + 40 = 90.
    struct Case { GXTevOp op; GXTevAlphaArg a, b, c, d; u8 alpha; };
    // A0 = 100, A1 = 50, A2 = 250, rasterised alpha 40
    const Case cases[] = {
        {GX_TEV_ADD, GX_CA_A0, GX_CA_A1, GX_CA_ZERO, GX_CA_RASA, 140},
        {GX_TEV_SUB, GX_CA_A1, GX_CA_A1, GX_CA_ZERO, GX_CA_A0, 50},
        {GX_TEV_COMP_A8_GT, GX_CA_A0, GX_CA_A1, GX_CA_RASA, GX_CA_ZERO, 40},
        {GX_TEV_COMP_A8_GT, GX_CA_A1, GX_CA_A0, GX_CA_RASA, GX_CA_ZERO, 0},
        {GX_TEV_COMP_A8_EQ, GX_CA_A1, GX_CA_A1, GX_CA_RASA, GX_CA_A1, 90},
    };
    for (const Case& c : cases) {
        // This format stores six bits of alpha, too coarse to read an exact value back. The alpha
        // compare below does the measuring instead, and the pixel only tells whether it passed.
        SetUpPixelSpace(GX_PF_RGBA6_Z24);
        ClearEfb({0, 0, 0, 0});
        GXSetTevColor(GX_TEVREG0, GXColor{0, 0, 0, 100});
        GXSetTevColor(GX_TEVREG1, GXColor{0, 0, 0, 50});
        GXSetTevColor(GX_TEVREG2, GXColor{0, 0, 0, 250});
        // Colour is a constant white, so a passing pixel reads 255 and a rejected one keeps the
        // cleared 0. Of the vertex colour only the alpha of 40 matters.
        GXSetTevColorIn(S0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
        GXSetTevAlphaIn(S0, c.a, c.b, c.c, c.d);
        GXSetTevAlphaOp(S0, c.op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        // The pixel is drawn (white) only when the stage's alpha equals the expected value.
        GXSetAlphaCompare(GX_EQUAL, c.alpha, GX_AOP_AND, GX_ALWAYS, 0);
        Rect(0, 0, 2, 2, Rgba(252, 252, 252, 40));
        EXPECT_EQ(255, GXHostReadEfbColor(0, 0).r) << "op " << c.op << " expected alpha " << int(c.alpha);
    }
}

TEST(GXTevTest, ConstantColoursAndSelections) {
    struct Case { GXTevKColorSel sel; u8 r, g, b; };
    // The fractions fill all channels with one value, 1/2 as 128 and 1/4 as 64. K1 takes the three
    // colour components as they are, while K1_G and K3_A copy a single component, 22 and 99, to
    // every channel.
    const Case cases[] = {
        {GX_TEV_KCSEL_1, 255, 255, 255}, {GX_TEV_KCSEL_1_2, 128, 128, 128}, {GX_TEV_KCSEL_1_4, 64, 64, 64},
        {GX_TEV_KCSEL_K1, 11, 22, 33},   {GX_TEV_KCSEL_K1_G, 22, 22, 22},   {GX_TEV_KCSEL_K3_A, 99, 99, 99},
    };
    for (const Case& c : cases) {
        SetUpRegisters();
        GXSetTevKColor(GX_KCOLOR1, GXColor{11, 22, 33, 44});
        GXSetTevKColor(GX_KCOLOR3, GXColor{0, 0, 0, 99});
        // The selection belongs to the stage; the KONST input below only says that the selected
        // constant is used.
        GXSetTevKColorSel(S0, c.sel);
        GXSetTevColorIn(S0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
        GXSetTevColorOp(S0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        SCOPED_TRACE(testing::Message() << "sel " << c.sel);
        EXPECT_RGB(DrawPixel(), c.r, c.g, c.b);
    }
}

TEST(GXTevTest, SwapTablesAndRegisterOutputs) {
    SetUpRegisters();
    GXSetNumTevStages(2);
    // Stage 0 writes the swapped rasterised colour into REG2: table 1 = (red, red, red, alpha).
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    // The first table applies to the rasterised colour and the second to the texture, so (10, 20,
    // 30) enters stage 0 as (10, 10, 10).
    GXSetTevSwapMode(S0, GX_TEV_SWAP1, GX_TEV_SWAP0);
    GXSetTevColorIn(S0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(S0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG2);
    // Stage 1: REG2 + C0.
    GXSetTevOrder(S1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // Passes C2 through unchanged. SetUpRegisters stored 250 there, so reading 10 shows that stage
    // 0's output replaced it before stage 1 ran.
    GXSetTevColorIn(S1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2);
    GXSetTevColorOp(S1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(S1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(S1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    EXPECT_RGB(DrawPixel(), 10, 10, 10);
}

TEST(GXTevTest, MissingChannelGivesZeroRasterisedColour) {
    SetUpRegisters();
    // The vertices still carry (10, 20, 30, 40) and one channel stays enabled; the stage just no
    // longer names it, and RASC must then read as zero.
    GXSetTevOrder(S0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(S0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(S0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    EXPECT_RGB(DrawPixel(), 0, 0, 0);
}
