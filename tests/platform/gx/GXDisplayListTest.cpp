// Display lists and vertex data in memory: big-endian counts, indices and
// attribute arrays; anything but draw commands and NOPs is rejected loudly.
#include "GXTestUtil.h"

#include <cstring>

using namespace gxtest;

namespace {

// Big-endian display-list and array writer (fixture).
struct Writer {
    std::vector<u8> bytes;
    void U8(u8 v) { bytes.push_back(v); }
    void U16(u16 v) { U8(u8(v >> 8)); U8(u8(v)); }
    void S16(s16 v) { U16(u16(v)); }
    void F32(f32 f) {
        u32 v;
        std::memcpy(&v, &f, 4);
        U16(u16(v >> 16));
        U16(u16(v));
    }
    void Pad32() { while (bytes.size() % 32) U8(0); }
};

// Positions as 16-bit fixed point with 4 fraction bits, colours RGBA8, both
// from arrays; a square at (8, 8)-(24, 24) in four corners.
struct IndexedScene {
    Writer positions, colors;
    IndexedScene() {
        const s16 corners[4][2] = {{8, 8}, {24, 8}, {24, 24}, {8, 24}};
        for (auto& p : corners) {
            positions.S16(s16(p[0] * 16));
            positions.S16(s16(p[1] * 16));
            positions.S16(s16(-0.5f * 16));
        }
        const u32 cols[4] = {0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x00FF00FF};
        for (u32 c : cols) { colors.U16(u16(c >> 16)); colors.U16(u16(c)); }
    }
    void Bind(GXAttrType type) {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, type);
        GXSetVtxDesc(GX_VA_CLR0, type);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
        GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetArray(GX_VA_POS, positions.bytes.data(), 6);
        GXSetArray(GX_VA_CLR0, colors.bytes.data(), 4);
    }
};

}  // namespace

TEST(GXDisplayListTest, IndexedDrawCommandsWithNops) {
    for (GXAttrType type : {GX_INDEX8, GX_INDEX16}) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 255});
        IndexedScene scene;
        scene.Bind(type);
        Writer dl;
        dl.U8(0x00);                 // NOP
        dl.U8(u8(u32(GX_QUADS) | 3));
        dl.U16(4);                   // big-endian count
        for (u16 i = 0; i < 4; ++i) {
            if (type == GX_INDEX8) { dl.U8(u8(i)); dl.U8(u8(i)); }
            else { dl.U16(i); dl.U16(i); }
        }
        dl.Pad32();                  // trailing NOPs
        GXCallDisplayList(dl.bytes.data(), u32(dl.bytes.size()));
        EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
        // Red at the top edge fading to green at the bottom (16 rows).
        EXPECT_RGB(GXHostReadEfbColor(10, 8), 247, 8, 0);
        EXPECT_RGB(GXHostReadEfbColor(10, 23), 8, 247, 0);
        EXPECT_RGB(GXHostReadEfbColor(7, 10), 0, 0, 0);
        EXPECT_RGB(GXHostReadEfbColor(24, 10), 0, 0, 0);
    }
}

TEST(GXDisplayListTest, DirectDataTriangleStripAndFan) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
    Writer dl;
    // A strip of two triangles making the square (0, 0)-(10, 10), blue.
    dl.U8(u8(u32(GX_TRIANGLESTRIP) | 4));
    dl.U16(4);
    const f32 strip[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    for (auto& p : strip) { dl.F32(p[0]); dl.F32(p[1]); dl.F32(-0.5f); dl.U16(0x001F); }
    // A fan of two triangles making the square (20, 0)-(30, 10), green.
    dl.U8(u8(u32(GX_TRIANGLEFAN) | 4));
    dl.U16(4);
    const f32 fan[4][2] = {{20, 0}, {30, 0}, {30, 10}, {20, 10}};
    for (auto& p : fan) { dl.F32(p[0]); dl.F32(p[1]); dl.F32(-0.5f); dl.U16(0x07E0); }
    dl.Pad32();
    GXSetCullMode(GX_CULL_BACK);  // the strip's second triangle is wound the other way round
    GXCallDisplayList(dl.bytes.data(), u32(dl.bytes.size()));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
    EXPECT_RGB(GXHostReadEfbColor(2, 2), 0, 0, 255);
    EXPECT_RGB(GXHostReadEfbColor(8, 8), 0, 0, 255);
    EXPECT_RGB(GXHostReadEfbColor(28, 8), 0, 255, 0);
    EXPECT_RGB(GXHostReadEfbColor(22, 2), 0, 255, 0);
}

TEST(GXDisplayListTest, UnknownCommandsAndOverrunsAreRejected) {
    struct Case { std::vector<u8> list; const char* what; };
    IndexedScene scene;
    const Case cases[] = {
        {{0x61, 0x00, 0x00, 0x00, 0x00}, "register load"},
        {{0x08, 0x50, 0x00, 0x00, 0x00, 0x00}, "CP register load"},
        {{0x40, 0, 0, 0, 0, 0, 0, 0, 0}, "nested call"},
        {{u8(u32(GX_TRIANGLES) | 3), 0x00}, "count cut short"},
        {{u8(u32(GX_TRIANGLES) | 3), 0x00, 0x03, 0, 0, 1, 1}, "vertices cut short"},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 255});
        scene.Bind(GX_INDEX8);
        GXCallDisplayList(c.list.data(), u32(c.list.size()));
        EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_DISPLAY_LIST) << c.what;
        EXPECT_RGB(GXHostReadEfbColor(10, 10), 0, 0, 0);
    }
    // Commands before the bad one still run.
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    scene.Bind(GX_INDEX8);
    Writer dl;
    dl.U8(u8(u32(GX_QUADS) | 3));
    dl.U16(4);
    for (u8 i = 0; i < 4; ++i) { dl.U8(i); dl.U8(i); }
    dl.U8(0x61);
    GXCallDisplayList(dl.bytes.data(), u32(dl.bytes.size()));
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_DISPLAY_LIST);
    EXPECT_RGB(GXHostReadEfbColor(10, 8), 247, 8, 0);
}

TEST(GXDisplayListTest, ImmediateVerticesOutOfStepAreReported) {
    SetUpPixelSpace();
    GXPosition3f32(0, 0, 0);  // outside GXBegin
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_VERTEX_STREAM);
    GXHostClearError();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, -0.5f);
    GXColor1u32(0xFFFFFFFF);
    GXEnd();  // two vertices missing
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_VERTEX_STREAM);
}
