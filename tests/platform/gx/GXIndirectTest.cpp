// Generated coordinates with normalisation and post-transform matrices (the
// sphere map), and indirect stages shifting a lookup by offsets worked out by
// hand.
#include "GXTestUtil.h"
#include "platform/gx/GXIndirectLanes.h"
#include "platform/gx/GXPixelOps.h"

#include <cstdint>

using namespace gxtest;

namespace {

// 64 x 64 RGBA8 texture whose texel (x, y) is (4x, 4y, 0): the colour tells the texel read.
const std::vector<u8>& Ramp() {
    static const std::vector<u8> tex =
        MakeTexture(GX_TF_RGBA8, 64, 64, [](u32 x, u32 y) { return 0xFF000000u | (4 * x) << 16 | (4 * y) << 8; });
    return tex;
}

void LoadNearest(const std::vector<u8>& data, u16 w, u16 h, GXTexMapID map) {
    GXTexObj obj;
    GXInitTexObj(&obj, const_cast<u8*>(data.data()), w, h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    GXLoadTexObj(&obj, map);
}

}  // namespace

TEST(GXTexGenTest, SphereMapFromNormalisedNormalsThroughThePostMatrix) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    LoadNearest(Ramp(), 64, 64, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    // Texture matrix 1: the view's normal matrix, here a quarter turn (x, y, z) -> (-y, x, z).
    Mtx view = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(view, GX_TEXMTX1, GX_MTX3x4);
    // Post-transform 0 = T(0.5, 0.5, 1) S(0.48, -0.48, 0).
    Mtx post = {{0.48f, 0, 0, 0.5f}, {0, -0.48f, 0, 0.5f}, {0, 0, 0, 1}};
    GXLoadTexMtxImm(post, GX_PTTEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX1, GX_TRUE, GX_PTTEXMTX0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    struct Case {
        const char* what;
        f32 n[3];
        u8 r, g;  // texel (r / 4, g / 4)
    };
    const Case cases[] = {
        // Facing the viewer: (0.5, 0.5), texel (32, 32).
        {"viewer", {0, 0, 2}, 128, 128},
        // Object -y turns to eye +x: (0.98, 0.5), texel (62.7, 32).
        {"right", {0, -3, 0}, 248, 128},
        // Object +x turns to eye +y: (0.5, 0.02), texel (32, 1.28).
        {"up", {0.5f, 0, 0}, 128, 4},
        // Eye (0.6, 0, 0.8): (0.788, 0.5), texel (50.4, 32).
        {"slanted", {0, -1.2f, 1.6f}, 200, 128},
    };
    f32 x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 p[4][2] = {{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}};
        for (auto& v : p) {
            GXPosition3f32(v[0], v[1], -0.5f);
            GXNormal3f32(c.n[0], c.n[1], c.n[2]);
        }
        GXEnd();
        EXPECT_RGB(GXHostReadEfbColor(u32(x) + 1, 1), c.r, c.g, 0);
        x += 8;
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

namespace {

// Indirect texture: 4 x 4, texel (x, y) has alpha 128 + 4 (x + 1) (s), blue
// 128 - 4 (y + 1) (t), green 144 (u = 16 when biased).
const std::vector<u8>& Offsets() {
    static const std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, 4, 4, [](u32 x, u32 y) {
        return (128 + 4 * (x + 1)) << 24 | 144u << 8 | (128 - 4 * (y + 1));
    });
    return tex;
}

struct IndSetUp {
    f32 mtx[2][3] = {{0.5f, 0, 0}, {0, 0.25f, 0}};
    s8 exp = 1;
    GXIndTexBiasSel bias = GX_ITB_STU;
    GXIndTexScale scaleS = GX_ITS_1;
    GXIndTexWrap wrapS = GX_ITW_OFF;
    GXIndTexWrap wrapT = GX_ITW_OFF;
};

// A 64 x 64 quad at the origin sampling the ramp at its own pixel (texel (x, y)
// at pixel (x, y)), shifted by indirect stage 0 reading the offsets at the
// same coordinates over the quad (so indirect texel (x / 16, y / 16)).
void DrawIndirect(const IndSetUp& in, bool twoStages = false) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    LoadNearest(Ramp(), 64, 64, GX_TEXMAP0);
    LoadNearest(Offsets(), 4, 4, GX_TEXMAP1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, in.scaleS, GX_ITS_1);
    GXSetIndTexMtx(GX_ITM_0, in.mtx, in.exp);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, in.bias, GX_ITM_0, in.wrapS, in.wrapT, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    if (twoStages) {
        // Stage 0 keeps its result in register 0; stage 1 adds its own offset
        // (matrix 1: 0.25 s, exponent 1: 2 texels) to stage 0's.
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
        const f32 m1[2][3] = {{0.25f, 0, 0}, {0, 0, 0}};
        GXSetIndTexMtx(GX_ITM_1, m1, 1);
        GXSetNumTevStages(2);
        GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevOp(GXTevStageID(1), GX_REPLACE);
        GXSetTevIndirect(GXTevStageID(1), GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_OFF, GX_ITW_OFF,
                         GX_TRUE, GX_FALSE, GX_ITBA_OFF);
    }
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (auto& v : p) {
        GXPosition3f32(v[0], v[1], -0.5f);
        GXTexCoord2f32(v[0] / 64, v[1] / 64);
    }
    GXEnd();
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

}  // namespace

TEST(GXIndirectTest, OffsetsShiftTheLookupByHandWorkedAmounts) {
    // Offset in texels = (entries in 1/1024) x (s, t, u) / 1024 x 2^exp; at pixel
    // (10, 20) the indirect texel (0, 1) gives s = 4, t = -8, u = 16 when biased.
    struct Case {
        const char* what;
        IndSetUp in;
        u32 x, y;
        u8 r, g;
    };
    IndSetUp base;
    IndSetUp exp0 = base;
    exp0.exp = 0;
    IndSetUp expM1 = base;
    expM1.exp = -1;
    IndSetUp fromU;
    fromU.mtx[0][0] = 0; fromU.mtx[1][1] = 0; fromU.mtx[0][2] = 0.25f;
    IndSetUp zero;
    zero.mtx[0][0] = 0; zero.mtx[1][1] = 0;
    IndSetUp unbiased;
    unbiased.bias = GX_ITB_NONE;
    unbiased.mtx[0][0] = 1.0f / 64; unbiased.mtx[1][1] = 0; unbiased.exp = 0;
    IndSetUp halfScale = base;
    halfScale.scaleS = GX_ITS_2;
    IndSetUp wrapped = base;
    wrapped.wrapS = GX_ITW_16;
    const Case cases[] = {
        // s: 512 x 4 / 1024 x 2 = 4 texels; t: 256 x -8 / 1024 x 2 = -4: texel (14, 16).
        {"matrix, exponent 1", base, 10, 20, 56, 64},
        {"exponent 0", exp0, 10, 20, 48, 72},
        {"exponent -1", expM1, 10, 20, 44, 76},
        // s from u: 256 x 16 / 1024 x 2 = 8 texels: texel (18, 20).
        {"u column", fromU, 10, 20, 72, 80},
        {"zero matrix leaves the lookup", zero, 10, 20, 40, 80},
        // No bias: s = 132, 16 x 132 / 1024 = 2.06 texels: texel (12, 20).
        {"unbiased", unbiased, 10, 20, 48, 80},
        // At pixel 40 the indirect texel is 2 (s = 12, 12 texels: 52) at full
        // scale, 1 (s = 8, 8 texels: 48) with the coordinate halved.
        {"scale 1", base, 40, 20, 208, 64},
        {"scale 1/2", halfScale, 40, 20, 192, 64},
        // Wrapping at 16 texels before the offset: 20.5 -> 4.5, + 8 (indirect texel 1).
        {"wrap 16", wrapped, 20, 20, 48, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawIndirect(c.in);
        EXPECT_RGB(GXHostReadEfbColor(c.x, c.y), c.r, c.g, 0);
    }
    // Adding the previous stage's offset: (4, -4) + (2, 0): texel (16, 16).
    DrawIndirect(base, true);
    EXPECT_RGB(GXHostReadEfbColor(10, 20), 64, 64, 0);
}

TEST(GXIndirectTest, WaterStageAsTheShaderSetsIt) {
    // Reflection shifted by the normal map: matrix ((r, 0, 0), (0, r, 0)), exponent 1,
    // bias on S, T and U. With r = 0.155 (158 in 1/1024, truncated): s = 4 gives
    // 158 x 4 / 1024 x 2 = 1.23 texels, t = -8 gives -2.47: texel (11, 18).
    IndSetUp water;
    water.mtx[0][0] = 0.155f;
    water.mtx[1][1] = 0.155f;
    DrawIndirect(water);
    EXPECT_RGB(GXHostReadEfbColor(10, 20), 44, 72, 0);
}

// The fast path's 32-bit offsets, one lane and four at a time (added to an
// earlier offset, wrapping), against IndirectOffset at the edges: every
// scale exponent the matrix keeps, the largest entries, the extreme texels,
// every bias, and no matrix at all.
TEST(GXIndirectTest, OffsetLanesMatchTheOffsetAtTheEdges) {
    gxi::RasterState s{};
    const s32 entries[] = {-1024, -1, 0, 1, 158, 1023};
    const s32 texels[] = {0, 1, 127, 128, 255};
    const u8 matrices[] = {GX_ITM_0, GX_ITM_OFF, GX_ITM_S0};
    u32 checked = 0;
    for (s32 e = -17; e <= 46; ++e) {
        s.indExp[0] = s8(e);
        for (u8 mtx : matrices) {
            for (u32 bias = 0; bias < 8; ++bias) {
                for (u32 i = 0; i < 6; ++i) {
                    // Entries differ per row and column, so mixed signs and both extremes meet.
                    for (int r = 0; r < 2; ++r) {
                        for (int k = 0; k < 3; ++k) s.indMtx[0][r][k] = entries[(i + u32(r) * 2 + u32(k)) % 6];
                    }
                    gxi::TevStage g{};
                    g.indMtx = mtx;
                    g.indBias = u8(bias);
                    const gxi::IndirectPlan p = gxi::PlanIndirect(s, g);
                    const gxi::IndirectLanes lanes[2] = {gxi::MakeIndirectLanes(p, 0), gxi::MakeIndirectLanes(p, 1)};
                    s16 four[4][4] = {};  // r, g, b, a per pixel
                    s32 fourWant[2][4] = {};
                    u32 n = 0;
                    for (s32 a : texels) {
                        for (s32 b : texels) {
                            const s32 texel[4] = {0, b, 255 - a, a};
                            s32 want[2] = {0, 0};
                            gxi::IndirectOffset(s, g, texel, want);
                            for (u32 r = 0; r < 2; ++r) {
                                ASSERT_EQ(gxi::IndirectOffsetLane(p, r, texel[3], texel[2], texel[1]), want[r])
                                    << "exponent " << e << " matrix " << u32(mtx) << " bias " << bias << " row " << r;
                                ++checked;
                            }
                            for (int k = 0; k < 4; ++k) four[n][k] = s16(texel[k]);
                            fourWant[0][n] = want[0];
                            fourWant[1][n] = want[1];
                            if (++n < 4) continue;
                            n = 0;
                            const s32 prev[4] = {0, 1, -1, INT32_MIN};
                            for (u32 r = 0; r < 2; ++r) {
                                s32 got[4];
                                gxi::IndirectOffsets4(lanes[r], four, prev, got);
                                for (u32 k = 0; k < 4; ++k) {
                                    ASSERT_EQ(got[k], s32(u32(fourWant[r][k]) + u32(prev[k])))
                                        << "four lanes: exponent " << e << " matrix " << u32(mtx) << " bias " << bias
                                        << " row " << r << " lane " << k;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 100000u);
}

// The replacing warp drops the stage's own coordinate: the lookup lands on
// the offset alone (s: 4 texels at indirect texel 0, 12 at texel 2; t: -4,
// clamped to row 0), on one axis or both.
TEST(GXIndirectTest, ReplacingWarpLooksUpTheOffsetAlone) {
    IndSetUp replaceS;
    replaceS.wrapS = GX_ITW_0;
    IndSetUp replaceT;
    replaceT.wrapT = GX_ITW_0;
    IndSetUp replaceBoth = replaceS;
    replaceBoth.wrapT = GX_ITW_0;
    const struct {
        const char* what;
        IndSetUp in;
        u32 x, y;
        u8 r, g;
    } cases[] = {
        // s: 0 + 4 -> texel 4; t: 20.5 - 4 -> 16.
        {"s replaced", replaceS, 10, 20, 16, 64},
        // Indirect texel 2 at pixel 40: s = 0 + 12.
        {"s replaced, further right", replaceS, 40, 20, 48, 64},
        // s: 10.5 + 4 -> 14; t: 0 - 4 clamps to 0.
        {"t replaced", replaceT, 10, 20, 56, 0},
        // Both: the offset alone, (4, -4) -> texel (4, 0); (12, -4) further right.
        {"both replaced", replaceBoth, 10, 20, 16, 0},
        {"both replaced, further right", replaceBoth, 40, 20, 48, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawIndirect(c.in);
        EXPECT_RGB(GXHostReadEfbColor(c.x, c.y), c.r, c.g, 0);
    }
}

// A 3 x 4 texture matrix on positions gives each pixel its own q: with the
// rows (1/64, 0, 0, 0), (0, 1/64, 0, 0), (1/64, 0, 0, 1) the coordinate is
// (x, y) / (64 + x), divided per pixel (interpolating the divided values
// between vertices would read texel 16 at pixel (32, 16), not 21).
TEST(GXTexGenTest, ProjectedPositionsDivideAtEachPixel) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    LoadNearest(Ramp(), 64, 64, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    Mtx m = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 64, 0, 0}, {1.0f / 64, 0, 0, 1}};
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (auto& v : p) GXPosition3f32(v[0], v[1], -0.5f);
    GXEnd();
    const struct {
        u32 x, y;
        u8 r, g;
    } cases[] = {
        // (32.5, 16.5) / 96.5 = (0.3368, 0.1710): texel (21.55, 10.94).
        {32, 16, 84, 40},
        // (63.5, 63.5) / 127.5 = 0.498: texel 31.87.
        {63, 63, 124, 124},
        // (0.5, 40.5) / 64.5: texel (0.50, 40.19).
        {0, 40, 0, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
        EXPECT_RGB(GXHostReadEfbColor(c.x, c.y), c.r, c.g, 0);
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}
