// Vertex formats and primitives against pixels worked out by hand: packed
// colour formats, fixed-point components, coordinates generated from the
// position and the normal, lines and points, and states the stand-in cannot
// draw.
#include "GXTestUtil.h"

using namespace gxtest;

namespace {

// 4 x 4 RGBA8 texture whose texel (x, y) is (60 x, 60 y, 7, 255).
std::vector<u8>& GridTexture() {
    static std::vector<u8> tex =
        MakeTexture(GX_TF_RGBA8, 4, 4, [](u32 x, u32 y) { return 0xFF000007u | (x * 60) << 16 | (y * 60) << 8; });
    return tex;
}

void LoadGrid() {
    GXTexObj obj;
    GXInitTexObj(&obj, GridTexture().data(), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
}

// The stage shows the rasterised alpha on all three channels.
void ShowAlpha() {
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASA);
}

// A 4 x 4 quad at (x, y) whose four vertices carry the same colour bytes.
void ColorQuad(f32 x, f32 y, const std::vector<u8>& color) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 p[4][2] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
    for (auto& v : p) {
        GXPosition3f32(v[0], v[1], -0.5f);
        for (u8 b : color) GXWGFifoU8(b);
    }
    GXEnd();
}

}  // namespace

TEST(GXVertexFormatTest, PackedColourFormats) {
    struct Case {
        const char* what;
        GXCompCnt cnt;
        GXCompType type;
        std::vector<u8> bytes;
        u8 r, g, b, a;
    };
    const Case cases[] = {
        // RGBA4 0x1234: nibbles 1, 2, 3, 4 times 17.
        {"RGBA4", GX_CLR_RGBA, GX_RGBA4, {0x12, 0x34}, 17, 34, 51, 68},
        // RGBA6: 001010 010100 011110 111111 = 10, 20, 30, 63; six bits widen as (v << 2) | (v >> 4).
        {"RGBA6", GX_CLR_RGBA, GX_RGBA6, {0x29, 0x47, 0xBF}, 40, 81, 121, 255},
        // RGBX8: the fourth byte is padding; no alpha.
        {"RGBX8", GX_CLR_RGB, GX_RGBX8, {200, 100, 50, 7}, 200, 100, 50, 255},
        // RGB565 0xF81F: red 31, green 0, blue 31.
        {"RGB565", GX_CLR_RGB, GX_RGB565, {0xF8, 0x1F}, 255, 0, 255, 255},
        {"RGB8", GX_CLR_RGB, GX_RGB8, {1, 2, 3}, 1, 2, 3, 255},
        {"RGBA8", GX_CLR_RGBA, GX_RGBA8, {9, 8, 7, 6}, 9, 8, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, c.cnt, c.type, 0);
        ColorQuad(0, 0, c.bytes);
        ShowAlpha();
        ColorQuad(8, 0, c.bytes);
        EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
        EXPECT_RGB(GXHostReadEfbColor(1, 1), c.r, c.g, c.b);
        EXPECT_RGB(GXHostReadEfbColor(9, 1), c.a, c.a, c.a);
        EXPECT_RGB(GXHostReadEfbColor(5, 1), 0, 0, 0);  // exactly four pixels wide
    }
}

TEST(GXVertexFormatTest, FixedPointPositionsAndCoordinates) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    LoadGrid();
    // Positions: signed 8-bit, no fraction, moved by +100 so negative values land on screen.
    Mtx move = {{1, 0, 0, 100}, {0, 1, 0, 100}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(move, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XY, GX_S8, 0);
    // Coordinates: unsigned 16-bit with 12 fraction bits, 0x0C00 = 0.75 (texel 3), 0x0400 = 0.25 (texel 1).
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_U16, 12);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXBegin(GX_QUADS, GX_VTXFMT2, 4);
    const s8 p[4][2] = {{-20, -20}, {-10, -20}, {-10, -10}, {-20, -10}};
    for (auto& v : p) {
        GXWGFifoU8(u8(v[0]));
        GXWGFifoU8(u8(v[1]));
        GXTexCoord2u16(0x0C00, 0x0400);
    }
    GXEnd();
    // Positions: signed 16-bit with 4 fraction bits (-160 = -10.0); coordinates signed 8-bit
    // with 6 fraction bits (-32 = -0.5, clamped to texel 0; 40 = 0.625, texel 2).
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_TEX0, GX_TEX_ST, GX_S8, 6);
    GXBegin(GX_QUADS, GX_VTXFMT3, 4);
    const s16 q[4][2] = {{-160, 0}, {0, 0}, {0, 160}, {-160, 160}};
    for (auto& v : q) {
        GXPosition3s16(v[0], v[1], -8);  // z = -0.5
        GXWGFifoU8(u8(s8(-32)));
        GXWGFifoU8(40);
    }
    GXEnd();
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
    EXPECT_RGB(GXHostReadEfbColor(80, 80), 180, 60, 7);
    EXPECT_RGB(GXHostReadEfbColor(89, 89), 180, 60, 7);
    EXPECT_RGB(GXHostReadEfbColor(90, 85), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(79, 85), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(90, 100), 0, 120, 7);
    EXPECT_RGB(GXHostReadEfbColor(99, 109), 0, 120, 7);
    EXPECT_RGB(GXHostReadEfbColor(100, 105), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(95, 110), 0, 0, 0);
}

TEST(GXVertexFormatTest, CoordinatesGeneratedFromPositionAndNormal) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    LoadGrid();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    // From the position: s = x / 64, t = y / 64 over a 64 x 64 quad, so texel (x / 16, y / 16).
    Mtx scale = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 64, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 corners[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (auto& v : corners) GXPosition3f32(v[0], v[1], -0.5f);
    GXEnd();
    EXPECT_RGB(GXHostReadEfbColor(8, 8), 0, 0, 7);
    EXPECT_RGB(GXHostReadEfbColor(40, 24), 120, 60, 7);
    EXPECT_RGB(GXHostReadEfbColor(63, 63), 180, 180, 7);

    // From the normal (object space, no matrix): s = nx, t = ny.
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_NRM, GX_IDENTITY);
    struct Case {
        GXCompType type;
        f32 nx, ny;
        u8 r, g;
    };
    const Case cases[] = {
        {GX_F32, 0.3f, 0.6f, 60, 120},
        {GX_S8, 19 / 64.0f, 40 / 64.0f, 60, 120},        // fixed 1.6
        {GX_S16, 14336 / 16384.0f, 0.1f, 180, 0},        // fixed 1.14
    };
    f32 x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, c.type, 0);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 p[4][2] = {{x, 0}, {x + 8, 0}, {x + 8, 8}, {x, 8}};
        for (auto& v : p) {
            GXPosition3f32(v[0], v[1], -0.5f);
            if (c.type == GX_F32) {
                GXNormal3f32(c.nx, c.ny, 0);
            } else if (c.type == GX_S8) {
                GXWGFifoU8(u8(s8(c.nx * 64))); GXWGFifoU8(u8(s8(c.ny * 64))); GXWGFifoU8(0);
            } else {
                GXNormal3s16(s16(c.nx * 16384), s16(c.ny * 16384), 0);
            }
        }
        GXEnd();
        EXPECT_RGB(GXHostReadEfbColor(u32(x) + 4, 4), c.r, c.g, 7);
        x += 20;
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

TEST(GXVertexFormatTest, LinesAndPoints) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    // A one-pixel line (width 6/6) along the row centre y = 10.5 from x = 2 to x = 8:
    // pixels 2..7 of row 10, colour interpolated from red to blue at pixel centres.
    GXSetLineWidth(6, 0);
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    GXPosition3f32(2, 10.5f, -0.5f);
    GXColor1u32(Rgba(240, 0, 0, 255));
    GXPosition3f32(8, 10.5f, -0.5f);
    GXColor1u32(Rgba(0, 0, 240, 255));
    GXEnd();
    EXPECT_RGB(GXHostReadEfbColor(1, 10), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(2, 10), 220, 0, 20);  // centre 2.5: 1/12 of the way
    EXPECT_RGB(GXHostReadEfbColor(7, 10), 20, 0, 220);
    EXPECT_RGB(GXHostReadEfbColor(8, 10), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(4, 9), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(4, 11), 0, 0, 0);

    // A three-pixel vertical strip: width 18/6 around x = 30.5, rows 20..23, two segments.
    GXSetLineWidth(18, 0);
    GXBegin(GX_LINESTRIP, GX_VTXFMT0, 3);
    GXPosition3f32(30.5f, 20, -0.5f);
    GXColor1u32(Rgba(0, 90, 0, 255));
    GXPosition3f32(30.5f, 22, -0.5f);
    GXColor1u32(Rgba(0, 90, 0, 255));
    GXPosition3f32(30.5f, 24, -0.5f);
    GXColor1u32(Rgba(0, 90, 0, 255));
    GXEnd();
    for (u32 y = 20; y < 24; ++y) {
        EXPECT_RGB(GXHostReadEfbColor(28, y), 0, 0, 0);
        for (u32 px = 29; px <= 31; ++px) EXPECT_RGB(GXHostReadEfbColor(px, y), 0, 90, 0);
        EXPECT_RGB(GXHostReadEfbColor(32, y), 0, 0, 0);
    }
    EXPECT_RGB(GXHostReadEfbColor(30, 24), 0, 0, 0);

    // Points: size 6/6 at a pixel centre covers that pixel; size 12/6 at a
    // pixel corner covers the 2 x 2 pixels around it.
    GXSetPointSize(6, 0);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(50.5f, 40.5f, -0.5f);
    GXColor1u32(Rgba(1, 2, 3, 255));
    GXEnd();
    GXSetPointSize(12, 0);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(60, 40, -0.5f);
    GXColor1u32(Rgba(4, 5, 6, 255));
    GXEnd();
    EXPECT_RGB(GXHostReadEfbColor(50, 40), 1, 2, 3);
    for (u32 px : {49u, 51u}) EXPECT_RGB(GXHostReadEfbColor(px, 40), 0, 0, 0);
    for (u32 py : {39u, 41u}) EXPECT_RGB(GXHostReadEfbColor(50, py), 0, 0, 0);
    for (u32 py = 39; py <= 40; ++py)
        for (u32 px = 59; px <= 60; ++px) EXPECT_RGB(GXHostReadEfbColor(px, py), 4, 5, 6);
    EXPECT_RGB(GXHostReadEfbColor(61, 40), 0, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(59, 41), 0, 0, 0);
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}
