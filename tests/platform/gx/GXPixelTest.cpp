// Per-pixel operations after the combiner: alpha compare, blending, fog,
// colour update and the frame buffer's pixel formats.
#include "GXTestUtil.h"

#include <cmath>
#include <string>

using namespace gxtest;

namespace {

// Draws dst, then src blended over it; returns the pixel.
GXColor Blend(GXBlendMode mode, GXBlendFactor sf, GXBlendFactor df, u32 src, u32 dst,
              GXLogicOp op = GX_LO_CLEAR) {
    // Setup comes first so that nothing left by an earlier call, such as another blend mode, leaks
    // into this one.
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    Rect(0, 0, 4, 4, dst);
    // Set only once dst is in the frame buffer: dst drawn under the tested mode would itself be
    // blended with the cleared zeros.
    GXSetBlendMode(mode, sf, df, op);
    Rect(0, 0, 4, 4, src);
    return GXHostReadEfbColor(1, 1);
}

}  // namespace

// Each row draws one pair of factors and checks the rounded result by hand. Red under SRCALPHA,
// INVSRCALPHA is (200 * 64 + 40 * 191 + 127) / 255 = 80, the division dropping the remainder. With
// destination alpha at 255, DSTALPHA acts as ONE and INVDSTALPHA as ZERO.
TEST(GXPixelTest, EachBlendFactor) {
    // Source (200, 100, 50, alpha 64) over (40, 80, 120); the RGB8 frame buffer
    // has no alpha, so the destination alpha reads as 255.
    // result = (src * sf + dst * df + 127) / 255, at most 255.
    struct Case { GXBlendFactor sf, df; u8 r, g, b; };
    const Case cases[] = {
        {GX_BL_ONE, GX_BL_ZERO, 200, 100, 50},
        {GX_BL_ZERO, GX_BL_ONE, 40, 80, 120},
        {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 80, 85, 102},
        {GX_BL_DSTCLR, GX_BL_ZERO, 31, 31, 24},
        {GX_BL_ONE, GX_BL_SRCCLR, 231, 131, 74},
        {GX_BL_INVDSTCLR, GX_BL_ONE, 209, 149, 146},
        {GX_BL_ZERO, GX_BL_INVSRCCLR, 9, 49, 96},
        {GX_BL_DSTALPHA, GX_BL_ZERO, 200, 100, 50},
        {GX_BL_INVDSTALPHA, GX_BL_ONE, 40, 80, 120},
        {GX_BL_ONE, GX_BL_ONE, 240, 180, 170},
    };
    for (const Case& c : cases) {
        // EXPECT_RGB fails on the same line for every row, so the trace tells which pair of
        // factors was drawn.
        SCOPED_TRACE(testing::Message() << "factors " << c.sf << ", " << c.df);
        EXPECT_RGB(Blend(GX_BM_BLEND, c.sf, c.df, Rgba(200, 100, 50, 64), Rgba(40, 80, 120, 255)), c.r, c.g, c.b);
    }
}

TEST(GXPixelTest, SubtractAndLogicModes) {
    // Subtract takes the source from the destination and stops at 0: 40 - 50 and 80 - 100 give 0,
    // 120 - 10 gives 110.
    EXPECT_RGB(Blend(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, Rgba(50, 100, 10, 255), Rgba(40, 80, 120, 255)), 0, 0, 110);
    // With blending off the factors must not count: two ZEROs would otherwise turn the pixel
    // black.
    EXPECT_RGB(Blend(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, Rgba(50, 100, 10, 255), Rgba(40, 80, 120, 255)), 50, 100, 10);
    struct Case { GXLogicOp op; u8 r; };
    // src 0xF0, dst 0x3C
    const Case cases[] = {{GX_LO_CLEAR, 0x00}, {GX_LO_AND, 0x30}, {GX_LO_COPY, 0xF0}, {GX_LO_NOOP, 0x3C},
                          {GX_LO_XOR, 0xCC}, {GX_LO_OR, 0xFC}, {GX_LO_INV, 0xC3}, {GX_LO_SET, 0xFF}};
    // The operations work bit by bit on the stored values: XOR gives 0xF0 ^ 0x3C = 0xCC. NOOP
    // keeps the destination, and INV inverts the destination, not the source: ~0x3C = 0xC3.
    for (const Case& c : cases) {
        EXPECT_EQ(c.r, Blend(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, Rgba(0xF0, 0, 0, 255), Rgba(0x3C, 0, 0, 255), c.op).r)
            << "op " << c.op;
    }
}

TEST(GXPixelTest, DestinationAlphaInAnAlphaFormat) {
    SetUpPixelSpace(GX_PF_RGBA6_Z24);
    ClearEfb({0, 0, 0, 0});
    Rect(0, 0, 4, 4, Rgba(0, 0, 0, 0));
    // Source weight is the stored alpha, 0, and destination weight its inverse, 1, so black stays.
    // An alpha read as 255, as in the RGB8 format, would let the bright source through instead.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_LO_CLEAR);
    Rect(0, 0, 4, 4, Rgba(252, 252, 252, 255));
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 0, 0, 0);  // destination alpha 0 keeps the destination
}

// The two comparisons each test the pixel's alpha against their own reference, then the operation
// joins the answers. Alpha 25 is above 10 but not below 20: AND rejects it, XOR passes it. Alpha
// 15 meets both, so XOR rejects it and XNOR passes it. ALWAYS under AND, and NEVER under OR, leave
// the decision to the other comparison.
TEST(GXPixelTest, AlphaCompare) {
    struct Case { GXCompare c0; u8 r0; GXAlphaOp op; GXCompare c1; u8 r1; u8 alpha; bool pass; };
    const Case cases[] = {
        {GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0, 101, true},
        {GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0, 100, false},
        {GX_GEQUAL, 100, GX_AOP_AND, GX_ALWAYS, 0, 100, true},
        {GX_LESS, 100, GX_AOP_OR, GX_NEVER, 0, 99, true},
        {GX_LESS, 100, GX_AOP_OR, GX_NEVER, 0, 100, false},
        {GX_EQUAL, 7, GX_AOP_AND, GX_ALWAYS, 0, 7, true},
        {GX_NEQUAL, 7, GX_AOP_AND, GX_ALWAYS, 0, 7, false},
        {GX_GREATER, 10, GX_AOP_AND, GX_LESS, 20, 15, true},
        {GX_GREATER, 10, GX_AOP_AND, GX_LESS, 20, 25, false},
        {GX_GREATER, 10, GX_AOP_XOR, GX_LESS, 20, 15, false},
        {GX_GREATER, 10, GX_AOP_XOR, GX_LESS, 20, 25, true},
        {GX_GREATER, 10, GX_AOP_XNOR, GX_LESS, 20, 15, true},
        {GX_NEVER, 0, GX_AOP_OR, GX_LEQUAL, 20, 20, true},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        // Cleared for each case, so that a rejected pixel reads 0 and not the red of the case
        // before.
        ClearEfb({0, 0, 0, 0});
        GXSetAlphaCompare(c.c0, c.r0, c.op, c.c1, c.r1);
        Rect(0, 0, 4, 4, Rgba(255, 0, 0, c.alpha));
        EXPECT_EQ(c.pass, GXHostReadEfbColor(1, 1).r == 255) << "case alpha " << int(c.alpha) << " op " << c.op;
    }
}

// When depth is compared before texturing, the pixel has written its depth by the time the alpha
// test drops it; when compared after, the drop comes first and the cleared 0xFFFFFF stays. Colour
// is kept out either way.
TEST(GXPixelTest, DepthCompareLocationDecidesWhetherRejectedPixelsWriteDepth) {
    for (GXBool beforeTex : {GX_TRUE, GX_FALSE}) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXSetZCompLoc(beforeTex);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
        Rect(0, 0, 4, 4, Rgba(255, 0, 0, 10), 0.25f);  // fails the alpha test
        EXPECT_EQ(0, GXHostReadEfbColor(1, 1).r);
        const u32 z = GXHostReadEfbDepth(1, 1);
        // Depth is a 24-bit integer, so 0.25 becomes about 4194304; the margin of 2 leaves room
        // for float rounding.
        if (beforeTex) EXPECT_NEAR(0.25 * 0xFFFFFF, f64(z), 2.0);
        else EXPECT_EQ(0xFFFFFFu, z);
    }
}

TEST(GXPixelTest, ColorUpdateOffKeepsColorButWritesDepth) {
    SetUpPixelSpace();
    // A grey of 9 can be told from both black and the red drawn next, so a kept colour is
    // recognised.
    ClearEfb({9, 9, 9, 0});
    GXSetColorUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 4, 4, Rgba(255, 0, 0, 255), 0.5f);
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 9, 9, 9);
    EXPECT_NEAR(0.5 * 0xFFFFFF, f64(GXHostReadEfbDepth(1, 1)), 2.0);
}

// Red 0x87 keeps its top five bits, 0x10, and reads back as 0x10 << 3 | 0x10 >> 2 = 0x84. Green
// 0x47 keeps six, 0x11, and gives 0x45.
TEST(GXPixelTest, Rgb565FormatQuantisesColourAndDepth) {
    SetUpPixelSpace(GX_PF_RGB565_Z16);
    ClearEfb({0, 0, 0, 0});
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 4, 4, Rgba(0x87, 0x47, 0x0F, 255), 0.5f);
    // 5 bits of red and blue, 6 of green, expanded by repeating the top bits.
    EXPECT_RGB(GXHostReadEfbColor(1, 1), 0x84, 0x45, 0x08);
    // Sixteen bits of depth are read back on the 24-bit scale, which leaves the low byte empty.
    EXPECT_EQ(0u, GXHostReadEfbDepth(1, 1) & 0xFF);
}

TEST(GXPixelTest, LinearFogAtKnownDepths) {
    // Orthographic fog from 0 to 1 over a depth range of 0 to 1: the fog
    // amount is the screen depth.
    struct Case { f32 depth; u8 expected; };
    const Case cases[] = {{0.0f, 0}, {0.5f, 128}, {0.25f, 64}, {1.0f, 255}};
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{255, 255, 255, 255});
        // Black under white fog makes the red channel the fog amount itself: depth 0.25 gives
        // 63.75, read as 64. At depth 1 the rectangle lies on the far plane and must still be
        // drawn, or the cleared 0 would be read.
        Rect(0, 0, 4, 4, Rgba(0, 0, 0, 255), c.depth);
        EXPECT_EQ(c.expected, GXHostReadEfbColor(1, 1).r) << "depth " << c.depth;
    }
}

// A fog range of NaN or infinities gives no fog, never a weight outside 0 .. 256.
TEST(GXPixelTest, FogRangesThatAreNoNumbersGiveNoFog) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    struct Case { GXFogType type; f32 start, end; };
    // Each row has one end of the range that is not finite, spread over linear and exponential
    // curves of both projections.
    const Case cases[] = {
        {GX_FOG_ORTHO_LIN, nan, 1.0f}, {GX_FOG_ORTHO_LIN, 0.0f, nan}, {GX_FOG_ORTHO_LIN, -inf, 1.0f},
        {GX_FOG_ORTHO_EXP, nan, 1.0f}, {GX_FOG_PERSP_LIN, nan, 10.0f}, {GX_FOG_PERSP_EXP2, 1.0f, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXSetFog(c.type, c.start, c.end, 0.5f, 10.0f, GXColor{255, 255, 255, 255});
        Rect(0, 0, 4, 4, Rgba(40, 80, 120, 255), 0.5f);
        // White fog would lift these channels towards 255, so the untouched source colour shows
        // that no fog was mixed in.
        EXPECT_RGB(GXHostReadEfbColor(1, 1), 40, 80, 120);
    }
}

TEST(GXPixelTest, PerspectiveFogUsesEyeDistance) {
    // near 1, far 10; fog from 1 to 10; a wall at eye distance 5.5 is half fogged.
    struct Case { GXFogType type; u8 expected; };
    // exp: 1 - 2^(-8 * 0.5) = 0.9375 -> 240/256 of the fog colour
    const Case cases[] = {{GX_FOG_PERSP_LIN, 128}, {GX_FOG_PERSP_EXP, 239}, {GX_FOG_PERSP_REVEXP, 16}};
    // REVEXP mirrors the curve: 2^(-8 * (1 - 0.5)) = 0.0625, or 16/256 of the fog colour.
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        const f32 n = 1, f = 10;
        // Maps eye z to z / w from -1 at the near plane to 0 at the far one. The wall at 5.5 lands
        // at -0.09, already 0.91 of the way, so fog taken from screen depth instead of eye
        // distance would miss the halfway values.
        Mtx44 p = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
        GXSetProjection(p, GX_PERSPECTIVE);
        GXSetFog(c.type, 1.0f, 10.0f, n, f, GXColor{255, 255, 255, 255});
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        // At w = 5.5 the corners fall at 0.91 of the half width and height, so the wall covers the
        // pixel read at the centre.
        const f32 q[4][2] = {{-5, 5}, {5, 5}, {5, -5}, {-5, -5}};
        for (auto& v : q) {
            GXPosition3f32(v[0], v[1], -5.5f);
            GXColor1u32(Rgba(0, 0, 0, 255));
        }
        GXEnd();
        EXPECT_NEAR(c.expected, GXHostReadEfbColor(320, 240).r, 1) << "type " << c.type;
    }
}
