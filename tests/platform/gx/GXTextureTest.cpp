// Texture sampling: every tiled format, wrap modes, filtering, mip levels and
// the texture buffer sizes.
#include "GXTestUtil.h"
#include "platform/gx/GXRaster.h"

#include <limits>

using namespace gxtest;

namespace {

// Sets one wrap mode for both axes, no mipmaps and nearest filtering, so a pixel shows exactly one
// texel and results can be compared without rounding. The object refers to data rather than
// copying it, so the buffer must outlive the draws that use obj.
void InitNearest(GXTexObj& obj, void* data, u16 w, u16 h, GXTexFmt fmt, GXTexWrapMode wrap = GX_CLAMP) {
    GXInitTexObj(&obj, data, w, h, fmt, wrap, wrap, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
}

}  // namespace

// Checks each format twice, first with the direct texel decoder and then by drawing, so a failure
// shows whether the decoding or the sampling path is at fault.
TEST(GXTextureTest, EveryFormatDecodesAtKnownTexels) {
    // An 8 x 8 texture holding `other` everywhere except two texels: (3, 5)
    // crosses a row of tiles in every layout, (6, 1) a column of 4-wide tiles.
    struct Case {
        GXTexFmt fmt;
        u32 raw35, raw61, other;
        GXColor want35, want61;
    };
    // Narrow components widen by repeating their top bits. I4 0x9 becomes 0x99 = 153, a 5-bit 16
    // becomes (16 << 3) | (16 >> 2) = 132, and the 3-bit alpha 3 in 0x3F8F becomes 96 + 12 + 1 =
    // 109. IA4 and IA8 hold alpha in the high half, so 0x3A is alpha 51 with intensity 170. RGBA8
    // values are written here as ARGB.
    const Case cases[] = {
        {GX_TF_I4, 0x9, 0xF, 0x1, {153, 153, 153, 153}, {255, 255, 255, 255}},
        {GX_TF_I8, 0x42, 0xC8, 0x01, {66, 66, 66, 66}, {200, 200, 200, 200}},
        {GX_TF_IA4, 0x3A, 0xF1, 0x00, {170, 170, 170, 51}, {17, 17, 17, 255}},
        {GX_TF_IA8, 0x80C0, 0x0111, 0x0000, {192, 192, 192, 128}, {17, 17, 17, 1}},
        {GX_TF_RGB565, 0xF800, 0x07E0 | 0x0010, 0x0000, {255, 0, 0, 255}, {0, 255, 132, 255}},
        // RGB5A3: top bit set = 5:5:5 opaque; clear = 3-bit alpha and 4:4:4.
        {GX_TF_RGB5A3, 0x8000 | (31 << 10) | (16 << 5) | 1, 0x3F80 | 0x000F, 0x0000,
         {255, 132, 8, 255}, {255, 136, 255, 109}},
        {GX_TF_RGBA8, 0x80112233, 0xFFFEFDFC, 0x00000000, {0x11, 0x22, 0x33, 0x80}, {0xFE, 0xFD, 0xFC, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.fmt);
        std::vector<u8> tex = MakeTexture(c.fmt, 8, 8, [&](u32 x, u32 y) {
            if (x == 3 && y == 5) return c.raw35;
            if (x == 6 && y == 1) return c.raw61;
            return c.other;
        });
        // The size must match before anything is decoded, so a disagreement about tile padding
        // ends the test here instead of letting the reads below run past the buffer.
        ASSERT_EQ(GXGetTexBufferSize(8, 8, c.fmt, GX_FALSE, 0), tex.size());
        const GXColor d35 = GXHostDecodeTexel(tex.data(), 8, 8, c.fmt, 3, 5);
        const GXColor d61 = GXHostDecodeTexel(tex.data(), 8, 8, c.fmt, 6, 1);
        EXPECT_EQ(ColorText(c.want35), ColorText(d35));
        EXPECT_EQ(ColorText(c.want61), ColorText(d61));
        // Drawn through the pipeline, one texel per pixel.
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXTexObj obj;
        InitNearest(obj, tex.data(), 8, 8, c.fmt);
        // With s and t running 0 to 1 over 8 pixels, the centre of pixel 3 lands at 3.5 / 8, the
        // middle of texel 3, so pixel and texel coordinates agree.
        DrawTexturedRect(obj, 0, 0, 8, 8, 0, 0, 1, 1);
        EXPECT_RGB(GXHostReadEfbColor(3, 5), c.want35.r, c.want35.g, c.want35.b);
        EXPECT_RGB(GXHostReadEfbColor(6, 1), c.want61.r, c.want61.g, c.want61.b);
        // The last argument makes the texture's alpha come out as colour, which is why the wanted
        // alpha is compared with the red channel.
        DrawTexturedRect(obj, 0, 0, 8, 8, 0, 0, 1, 1, true);
        EXPECT_EQ(c.want35.a, GXHostReadEfbColor(3, 5).r);
    }
}

TEST(GXTextureTest, CompressedFormatBothBlockModes) {
    // 8 x 8 = four 4 x 4 blocks: top-left block in four-colour mode (c0 > c1),
    // top-right block in three-colour mode with transparent index 3.
    std::vector<u8> tex(32, 0);
    // The two end colours are RGB565 with the high byte first, here red 0xF800 and then blue
    // 0x001F. Each following byte is one row of four 2-bit indices, so 0x55 is index 1 four times
    // and row y shows index y.
    const u8 block0[8] = {0xF8, 0x00, 0x00, 0x1F, 0x00, 0x55, 0xAA, 0xFF};  // rows: idx 0, 1, 2, 3
    // The same colours swapped, so c0 < c1 selects three-colour mode. Only the order of the two
    // colours carries the mode.
    const u8 block1[8] = {0x00, 0x1F, 0xF8, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    std::copy(block0, block0 + 8, tex.begin());
    // Blocks inside an 8 x 8 tile run left to right, then down, so bytes 8 to 15 cover x 4 to 7 of
    // the top half. The lower two blocks stay zero and are not sampled.
    std::copy(block1, block1 + 8, tex.begin() + 8);
    ASSERT_EQ(32u, GXGetTexBufferSize(8, 8, GX_TF_CMPR, GX_FALSE, 0));
    struct Case { u32 x, y; GXColor want; };
    // In block0, index 2 is two thirds red and one third blue, (2 * 255) / 3 = 170 and 255 / 3 =
    // 85, and index 3 is the reverse. In block1, index 2 is the plain average, 255 / 2 = 127
    // rounded down, and index 3 is transparent black.
    const Case cases[] = {
        {1, 0, {255, 0, 0, 255}},  {1, 1, {0, 0, 255, 255}},  {1, 2, {170, 0, 85, 255}},
        {1, 3, {85, 0, 170, 255}}, {5, 0, {0, 0, 255, 255}},  {5, 1, {255, 0, 0, 255}},
        {5, 2, {127, 0, 127, 255}}, {5, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorText(c.want), ColorText(GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_CMPR, c.x, c.y)))
            << c.x << "," << c.y;
    }
}

TEST(GXTextureTest, WrapModes) {
    // A 4 x 1 texture (0, 80, 160, 240) over 12 pixels with s from -1 to 2:
    // pixel i samples texel i - 4.
    std::vector<u8> tex = MakeTexture(GX_TF_I8, 4, 1, [](u32 x, u32) { return x * 80; });
    struct Case { GXTexWrapMode mode; int texel[12]; };
    // Pixel 0 samples texel -4: clamping gives 0, repeating gives -4 + 4 = 0, and mirroring gives
    // 3. Pixel 8 samples texel 4, which becomes 3, 0 and 3.
    const Case cases[] = {
        {GX_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
        {GX_REPEAT, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        {GX_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXTexObj obj;
        InitNearest(obj, tex.data(), 4, 1, GX_TF_I8, c.mode);
        EXPECT_EQ(c.mode, GXGetTexObjWrapS(&obj));
        // s covers 3 texture widths in 12 pixels, a quarter width each, so pixel i has its centre
        // at texel position i - 3.5. t stays inside the single row, so the wrap mode set for t has
        // no effect.
        DrawTexturedRect(obj, 0, 0, 12, 1, -1, 0, 2, 1);
        for (u32 i = 0; i < 12; ++i) {
            EXPECT_EQ(c.texel[i] * 80, GXHostReadEfbColor(i, 0).r) << "mode " << c.mode << " pixel " << i;
        }
    }
}

// Coordinates no texel stands for: NaN samples the first texel, and one far
// beyond the range of an integer the edge on its side (the wrap clamps it).
// Both pixel paths, both filters.
TEST(GXTextureTest, CoordinatesOutsideEveryTexelAreDefined) {
    std::vector<u8> tex = MakeTexture(GX_TF_I8, 4, 1, [](u32 x, u32) { return x * 80; });
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case { f32 s; int texel; };
    // 3e9 is already past the signed 32-bit range before it is scaled by the width, and 1e30 is
    // past the 64-bit range too, so neither can be converted to an integer texel index before it
    // is clamped.
    const Case cases[] = {{nan, 0}, {3e9f, 3}, {1e30f, 3}, {-3e9f, 0}, {-1e30f, 0}};
    // The pixel path is a global setting that outlives this test, so it is saved here and put back
    // after the loops. An ASSERT inside the loops would return early and leave the last path
    // selected for later tests.
    const bool fastBefore = gxi::FastPixelPath();
    for (const bool fast : {false, true}) {
        gxi::SetFastPixelPath(fast);
        for (const GXTexFilter filter : {GX_NEAR, GX_LINEAR}) {
            for (const Case& c : cases) {
                SetUpPixelSpace();
                ClearEfb({0, 0, 0, 0});
                GXTexObj obj;
                GXInitTexObj(&obj, tex.data(), 4, 1, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
                GXInitTexObjFilter(&obj, filter, filter);
                // Both ends of the quad carry the same s, so every pixel samples the coordinate
                // under test.
                DrawTexturedRect(obj, 0, 0, 4, 1, c.s, 0, c.s, 1);
                EXPECT_EQ(c.texel * 80, GXHostReadEfbColor(1, 0).r)
                    << "s " << c.s << " filter " << filter << " fast " << fast;
            }
        }
    }
    gxi::SetFastPixelPath(fastBefore);
}

TEST(GXTextureTest, LinearFilterBetweenTexelCentres) {
    std::vector<u8> tex = MakeTexture(GX_TF_I8, 2, 1, [](u32 x, u32) { return x ? 200u : 0u; });
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 0});
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 2, 1, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_LINEAR, GX_LINEAR);
    DrawTexturedRect(obj, 0, 0, 4, 1, 0, 0, 1, 1);
    // Pixel centres fall at texel positions 0.25, 0.75, 1.25 and 1.75, while texel centres lie at
    // 0.5 and 1.5. The outer two pixels clamp to 0 and 200; the inner two blend a quarter and
    // three quarters of the way, giving 50 and 150.
    const u8 want[4] = {0, 50, 150, 200};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(want[i], GXHostReadEfbColor(i, 0).r) << i;
}

TEST(GXTextureTest, MipLevelChosenByScreenSize) {
    // Level 0 (8 x 8) red, level 1 (4 x 4) green, stored back to back.
    std::vector<u8> l0 = MakeTexture(GX_TF_RGBA8, 8, 8, [](u32, u32) { return 0xFFFF0000u; });
    std::vector<u8> l1 = MakeTexture(GX_TF_RGBA8, 4, 4, [](u32, u32) { return 0xFF00FF00u; });
    std::vector<u8> tex = l0;
    tex.insert(tex.end(), l1.begin(), l1.end());
    // The level count includes level 0: 8 * 8 * 4 = 256 bytes plus 4 * 4 * 4 = 64 make 320.
    ASSERT_EQ(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_TRUE, 2), tex.size());
    // A 6-pixel quad minifies by log2(8/6), about 0.4: level 0 unless minLod or
    // a bias lifts it; maxLod 0 keeps a 4-pixel quad (level 1) at level 0.
    struct Case { bool mip; f32 size; f32 minLod, maxLod, bias; u8 r, g; };
    // The level is log2(8 / size) plus bias, held between minLod and maxLod and then rounded. Size
    // 16 gives -1, held at 0. Size 6 with bias 0.5 gives about 0.915, which rounds to level 1, and
    // size 4 with bias -1 gives 1 - 1 = 0.
    const Case cases[] = {{true, 4, 0, 1, 0, 0, 255},    {true, 16, 0, 1, 0, 255, 0}, {false, 4, 0, 1, 0, 255, 0},
                          {true, 6, 0, 1, 0, 255, 0},    {true, 6, 1, 1, 0, 0, 255},  {true, 6, 0, 1, 0.5f, 0, 255},
                          {true, 4, 0, 1, -1, 255, 0},   {true, 4, 0, 0, 0, 255, 0}};
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXTexObj obj;
        GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, c.mip ? GX_TRUE : GX_FALSE);
        if (c.mip) {
            GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, c.minLod, c.maxLod, c.bias, GX_FALSE, GX_FALSE,
                            GX_ANISO_1);
        }
        else GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
        DrawTexturedRect(obj, 0, 0, c.size, c.size, 0, 0, 1, 1);
        SCOPED_TRACE(testing::Message() << "mip " << c.mip << " size " << c.size << " lod " << c.minLod << "-"
                                        << c.maxLod << " bias " << c.bias);
        EXPECT_RGB(GXHostReadEfbColor(1, 1), c.r, c.g, 0);
    }
}

// Between levels: a 6-pixel quad over an 8 x 8 red level 0 and green level 1
// sits at level log2(8/6), 0.415; linear-between-levels filters blend the two
// by that fraction, nearest-level filters take level 0.
TEST(GXTextureTest, FiltersBetweenMipLevels) {
    std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, 8, 8, [](u32, u32) { return 0xFFFF0000u; });
    std::vector<u8> l1 = MakeTexture(GX_TF_RGBA8, 4, 4, [](u32, u32) { return 0xFF00FF00u; });
    tex.insert(tex.end(), l1.begin(), l1.end());
    struct Case { GXTexFilter min; int r, g; };
    // At fraction 0.415 red is 255 * 0.585 = 149 and green 255 * 0.415 = 106. Each level is a
    // single colour, so filtering within a level changes nothing and both linear-between-levels
    // filters expect the same result.
    const Case cases[] = {{GX_NEAR_MIP_LIN, 149, 106}, {GX_LIN_MIP_LIN, 149, 106}, {GX_NEAR_MIP_NEAR, 255, 0},
                          {GX_LIN_MIP_NEAR, 255, 0}};
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({0, 0, 0, 0});
        GXTexObj obj;
        GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
        GXInitTexObjLOD(&obj, c.min, GX_LINEAR, 0, 1, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        DrawTexturedRect(obj, 0, 0, 6, 6, 0, 0, 1, 1);
        const GXColor got = GXHostReadEfbColor(2, 2);
        // A tolerance of 2 leaves room for rounding in the level fraction and the blend, yet is
        // far too small to confuse a blend with a single level.
        EXPECT_NEAR(c.r, got.r, 2) << "filter " << c.min;
        EXPECT_NEAR(c.g, got.g, 2) << "filter " << c.min;
    }
}

// Each of the eight maps keeps its own texture; a ninth is refused and
// leaves the others alone.
TEST(GXTextureTest, EightMapsEachHoldTheirOwnTexture) {
    SetUpPixelSpace();
    // The objects keep pointers into the inner vectors. Growing the outer vector moves those
    // vectors without moving their heap buffers, so the pointers loaded earlier stay valid.
    std::vector<std::vector<u8>> texels;
    std::vector<GXTexObj> objs(GX_MAX_TEXMAP);
    for (u32 m = 0; m < GX_MAX_TEXMAP; ++m) {
        texels.push_back(MakeTexture(GX_TF_I8, 8, 4, [m](u32, u32) { return 20 + m * 30; }));
        InitNearest(objs[m], texels[m].data(), 8, 4, GX_TF_I8);
        GXLoadTexObj(&objs[m], GXTexMapID(m));
    }
    // Clearing first ties the flag checked below to the refused ninth load.
    GXHostClearError();
    GXLoadTexObj(&objs[0], GX_MAX_TEXMAP);
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_BAD_ARGUMENT);
    for (u32 m = 0; m < GX_MAX_TEXMAP; ++m) {
        ClearEfb({0, 0, 0, 0});
        // The vertex and stage state is set by hand because DrawTexturedRect takes a texture
        // object, whereas this draw must use what each map already holds.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumChans(0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        // No load here: the map still holds what was loaded above.
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, m, GX_COLOR_NULL);
        // With the first three inputs zero, the stage's output is just its fourth input, the
        // texture colour, so the pixel equals the texel.
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        GXPosition3f32(0, 0, -0.5f); GXTexCoord2f32(0, 0);
        GXPosition3f32(8, 0, -0.5f); GXTexCoord2f32(1, 0);
        GXPosition3f32(8, 4, -0.5f); GXTexCoord2f32(1, 1);
        GXPosition3f32(0, 4, -0.5f); GXTexCoord2f32(0, 1);
        GXEnd();
        EXPECT_EQ(int(20 + m * 30), GXHostReadEfbColor(1, 1).r) << "map " << m;
    }
}

TEST(GXTextureTest, TextureChangesAreSeenAfterInvalidation) {
    std::vector<u8> tex = MakeTexture(GX_TF_I8, 8, 4, [](u32, u32) { return 10u; });
    SetUpPixelSpace();
    GXTexObj obj;
    InitNearest(obj, tex.data(), 8, 4, GX_TF_I8);
    DrawTexturedRect(obj, 0, 0, 8, 4, 0, 0, 1, 1);
    EXPECT_EQ(10, GXHostReadEfbColor(1, 1).r);
    // The bytes change in place, so neither the address nor the object differs from the first
    // draw. Invalidation is what tells the renderer that texels it may have cached are out of
    // date.
    std::fill(tex.begin(), tex.end(), u8(90));
    GXInvalidateTexAll();
    DrawTexturedRect(obj, 0, 0, 8, 4, 0, 0, 1, 1);
    EXPECT_EQ(90, GXHostReadEfbColor(1, 1).r);
}

TEST(GXTextureTest, TexBufferSizes) {
    // fmt is a plain u32 so that the table can hold both the GX_TF and the GX_CTF values.
    struct Case { u16 w, h; u32 fmt; GXBool mip; u8 levels; u32 bytes; };
    // Each level is rounded up to whole tiles, 32 bytes each or 64 for RGBA8. So 5 x 3 in I8 still
    // fills one 8 x 4 tile, 100 x 60 in RGBA8 takes 25 * 15 tiles, and the 4 x 4, 2 x 2 and 1 x 1
    // levels cost 64 bytes apiece.
    const Case cases[] = {
        {32, 32, GX_TF_RGBA8, GX_FALSE, 0, 4096},
        {32, 32, GX_TF_RGBA8, GX_TRUE, 1, 4096},              // start of level 1
        {32, 32, GX_TF_RGBA8, GX_TRUE, 6, 4096 + 1024 + 256 + 64 + 64 + 64},
        {64, 64, GX_TF_RGBA8, GX_TRUE, 2, 16384 + 4096},
        {256, 256, GX_TF_RGBA8, GX_TRUE, 7, 262144 + 65536 + 16384 + 4096 + 1024 + 256 + 64},
        {100, 60, GX_TF_RGBA8, GX_FALSE, 0, 25 * 15 * 64},
        {320, 240, GX_TF_RGB565, GX_FALSE, 0, 153600},
        {256, 256, GX_TF_I4, GX_FALSE, 0, 32768},
        {256, 256, GX_CTF_R4, GX_FALSE, 0, 32768},
        {64, 64, GX_CTF_RA8, GX_FALSE, 0, 8192},
        {5, 3, GX_TF_I8, GX_FALSE, 0, 32},
        {640, 456, GX_TF_RGBA8, GX_FALSE, 0, 160 * 114 * 64},
        {16, 16, GX_TF_CMPR, GX_FALSE, 0, 128},
        {4, 4, GX_TF_RGBA8, GX_TRUE, 10, 64 * 3},             // stops after the 1 x 1 level
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, GXGetTexBufferSize(c.w, c.h, c.fmt, c.mip, c.levels))
            << c.w << "x" << c.h << " format " << c.fmt << " levels " << int(c.levels);
    }
}

TEST(GXTextureTest, PaletteFormatsAreReportedUnsupported) {
    // One 8 x 4 tile at a byte per texel is 32 bytes. The indices are all zero because only the
    // error flag is checked, not the picture.
    std::vector<u8> tex(32, 0);
    SetUpPixelSpace();
    GXTexObj obj;
    InitNearest(obj, tex.data(), 8, 4, GX_TF_C8);
    DrawTexturedRect(obj, 0, 0, 8, 4, 0, 0, 1, 1);
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_UNSUPPORTED);
}
