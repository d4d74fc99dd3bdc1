// Texture copies hand the texture cache the texels they wrote: a draw
// sampling a copy reads what a decode of the copied bytes gives, and the
// cache keeps the console's rules for memory the processor rewrites.
// Clamped bilinear lookups read texel pairs at once: the same pixels as the
// general path at every register width.
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXRaster.h"
#include "platform/gx/GXShadeWidth.h"

#include "GXTestUtil.h"

#include <cstring>
#include <random>

using namespace gxtest;

namespace {

// Back to the fixture's flat-colour state.
void CopyCacheFlatState() {
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// Every channel, alpha included, varies over (0, 0)-(64, 48), with a few sharp edges.
void CopyCachePaint() {
    CopyCacheFlatState();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 corners[4][2] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
    const u32 colours[4] = {Rgba(250, 10, 90, 20), Rgba(5, 240, 30, 250), Rgba(120, 60, 250, 90),
                            Rgba(30, 200, 10, 160)};
    for (u32 i = 0; i < 4; ++i) {
        GXPosition3f32(corners[i][0], corners[i][1], -0.5f);
        GXColor1u32(colours[i]);
    }
    GXEnd();
    Rect(3, 2, 5, 9, Rgba(255, 255, 255, 255));
    Rect(30, 20, 1, 1, Rgba(0, 0, 0, 0));
    Rect(35, 40, 20, 3, Rgba(0, 128, 255, 64));
}

std::vector<u32> CopyCacheRead(u32 x0, u32 y0, u32 w, u32 h) {
    std::vector<u32> out;
    for (u32 y = y0; y < y0 + h; ++y) {
        for (u32 x = x0; x < x0 + w; ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            out.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    return out;
}

// The first differing pixel of two reads, or "" when they are the same.
std::string CopyCacheFirstDiff(const std::vector<u32>& a, const std::vector<u32>& b, u32 w) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%u, %u): %08x against %08x", unsigned(i % w), unsigned(i / w),
                          a[i], b[i]);
            return text;
        }
    }
    return a.size() == b.size() ? "" : "sizes differ";
}

}  // namespace

// A copy sampled stretched (bilinear, past both edges) draws the same pixels
// as the same bytes at another address, which the cache decodes from memory:
// for both copy formats the texture path takes, sizes with and without
// partial tiles, clamped and (powers of two) repeating, on one drawing thread
// and on three.
TEST(GXCopyCacheTest, SampledCopyDrawsWhatADecodeOfItsBytesDraws) {
    struct Case { GXTexFmt fmt; u16 w, h; u32 workers; GXTexWrapMode wrap; };
    const Case cases[] = {
        {GX_TF_RGBA8, 37, 22, 1, GX_CLAMP},  {GX_TF_RGBA8, 64, 48, 3, GX_CLAMP}, {GX_TF_RGB565, 37, 22, 3, GX_CLAMP},
        {GX_TF_RGB565, 64, 48, 1, GX_CLAMP}, {GX_TF_RGBA8, 32, 16, 3, GX_REPEAT}, {GX_TF_RGB565, 16, 8, 1, GX_REPEAT},
        {GX_TF_I4, 37, 22, 3, GX_CLAMP},     {GX_TF_I4, 16, 8, 1, GX_REPEAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fmt) + " " + std::to_string(c.w) + " x " + std::to_string(c.h) + ", " +
                     std::to_string(c.workers) + " workers, wrap " + std::to_string(c.wrap));
        SetUpPixelSpace(GX_PF_RGBA6_Z24);
        GXHostSetWorkerCount(c.workers);
        ClearEfb({0, 0, 0, 0});
        CopyCachePaint();
        std::vector<u8> copied(GXGetTexBufferSize(c.w, c.h, c.fmt, GX_FALSE, 0), 0xCD);
        GXSetTexCopySrc(1, 2, c.w, c.h);
        GXSetTexCopyDst(c.w, c.h, c.fmt, GX_FALSE);
        GXCopyTex(copied.data(), GX_FALSE);
        GXPixModeSync();
        GXInvalidateTexAll();
        GXTexObj fromCopy;
        GXInitTexObj(&fromCopy, copied.data(), c.w, c.h, c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjFilter(&fromCopy, GX_LINEAR, GX_LINEAR);
        DrawTexturedRect(fromCopy, 100, 100, 190, 170, -0.3f, -0.2f, 1.4f, 1.25f);
        GXDrawDone();
        const std::vector<u32> got = CopyCacheRead(100, 100, 90, 70);

        std::vector<u8> moved(copied);
        GXTexObj fromMemory;
        GXInitTexObj(&fromMemory, moved.data(), c.w, c.h, c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjFilter(&fromMemory, GX_LINEAR, GX_LINEAR);
        DrawTexturedRect(fromMemory, 100, 100, 190, 170, -0.3f, -0.2f, 1.4f, 1.25f);
        GXDrawDone();
        const std::vector<u32> want = CopyCacheRead(100, 100, 90, 70);
        EXPECT_EQ("", CopyCacheFirstDiff(want, got, 90));
        // The comparison means something: the picture is not one colour.
        EXPECT_NE(want.front(), want.back());
        EXPECT_NE(want[35 * 90 + 45], want.front());
        GXHostSetWorkerCount(1);
    }
}

// After a copy the next use reads memory: bytes the processor wrote over the
// copy without an invalidation are drawn. Once drawn, later writes without
// an invalidation may still draw the old texels, as on the console; an
// invalidation shows them.
TEST(GXCopyCacheTest, ProcessorWritesOverACopyFollowTheCacheRules) {
    struct Case { GXTexFmt fmt; u32 green; u32 blue; GXColor red; };
    const Case cases[] = {
        {GX_TF_RGBA8, 0xFF00FF00u, 0xFF0000FFu, {200, 0, 0, 255}},
        {GX_TF_RGB565, 0x07E0u, 0x001Fu, {206, 0, 0, 255}},  // 200 stored in 5 bits reads 206
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fmt));
        for (const bool drawnFirst : {false, true}) {
            SCOPED_TRACE(drawnFirst ? "drawn after the copy" : "not drawn after the copy");
            SetUpPixelSpace();
            ClearEfb({200, 0, 0, 255});
            std::vector<u8> tex(GXGetTexBufferSize(8, 8, c.fmt, GX_FALSE, 0), 0);
            GXSetTexCopySrc(0, 0, 8, 8);
            GXSetTexCopyDst(8, 8, c.fmt, GX_FALSE);
            GXCopyTex(tex.data(), GX_FALSE);
            GXPixModeSync();
            GXInvalidateTexAll();
            GXTexObj obj;
            GXInitTexObj(&obj, tex.data(), 8, 8, c.fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
            if (drawnFirst) {
                DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
                GXDrawDone();
                EXPECT_RGB(GXHostReadEfbColor(103, 103), c.red.r, c.red.g, c.red.b);
            }
            const std::vector<u8> green = MakeTexture(c.fmt, 8, 8, [&](u32, u32) { return c.green; });
            std::memcpy(tex.data(), green.data(), tex.size());
            DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
            GXDrawDone();
            if (drawnFirst) {
                // Kept until invalidated.
                EXPECT_RGB(GXHostReadEfbColor(103, 103), c.red.r, c.red.g, c.red.b);
            } else {
                // The copy's memory is read on its first use.
                EXPECT_RGB(GXHostReadEfbColor(103, 103), 0, 255, 0);
            }
            GXInvalidateTexAll();
            DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
            GXDrawDone();
            EXPECT_RGB(GXHostReadEfbColor(103, 103), 0, 255, 0);
            const std::vector<u8> blue = MakeTexture(c.fmt, 8, 8, [&](u32, u32) { return c.blue; });
            std::memcpy(tex.data(), blue.data(), tex.size());
            GXInvalidateTexAll();
            DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
            GXDrawDone();
            EXPECT_RGB(GXHostReadEfbColor(103, 103), 0, 0, 255);
        }
    }
}

// A copy that covers only part of its texture hands nothing over: the texels
// past the copy keep the memory's bytes when drawn.
TEST(GXCopyCacheTest, PartialCopyDrawsTheMemoryBeyondIt) {
    SetUpPixelSpace();
    ClearEfb({200, 0, 0, 255});
    std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, 8, 8, [](u32, u32) { return 0xFF0000FFu; });
    GXSetTexCopySrc(0, 0, 4, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    GXPixModeSync();
    GXInvalidateTexAll();
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
    GXDrawDone();
    EXPECT_RGB(GXHostReadEfbColor(101, 103), 200, 0, 0);
    EXPECT_RGB(GXHostReadEfbColor(106, 103), 0, 0, 255);
}

// Bilinear lookups clamped in s (with t clamped, repeating a power of two or
// mirrored), on textures that are no power of two and on the narrowest
// clamped one, stretched past both edges: the general path's pixels at every
// register width.
TEST(GXCopyCacheTest, ClampedBilinearLookupsGiveTheGeneralPathsPixels) {
    struct Case { u16 w, h; GXTexWrapMode s, t; };
    const Case cases[] = {
        {13, 7, GX_CLAMP, GX_CLAMP}, {13, 8, GX_CLAMP, GX_REPEAT}, {13, 7, GX_CLAMP, GX_MIRROR},
        {16, 7, GX_REPEAT, GX_CLAMP}, {2, 5, GX_CLAMP, GX_CLAMP}, {1, 4, GX_CLAMP, GX_CLAMP},
    };
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " wrap " + std::to_string(c.s) + ", " +
                     std::to_string(c.t));
        std::mt19937 rng(c.w * 131u + c.h * 7u + c.s * 3u + c.t);
        std::vector<u8> tex = MakeTexture(GX_TF_RGBA8, c.w, c.h, [&](u32, u32) { return u32(rng()); });
        auto draw = [&](bool fast) {
            gxi::SetFastPixelPath(fast);
            SetUpPixelSpace(GX_PF_RGBA6_Z24);
            ClearEfb({0, 0, 0, 0});
            GXTexObj obj;
            GXInitTexObj(&obj, tex.data(), c.w, c.h, GX_TF_RGBA8, c.s, c.t, GX_FALSE);
            GXInitTexObjFilter(&obj, GX_LINEAR, GX_LINEAR);
            DrawTexturedRect(obj, 10.3f, 20.6f, 101.1f, 93.4f, -0.6f, -0.45f, 1.7f, 1.55f);
            GXDrawDone();
            return CopyCacheRead(8, 18, 96, 78);
        };
        const std::vector<u32> general = draw(false);
        EXPECT_NE(general[40 * 96 + 50], general[0]);
        for (u32 w = gxi::kShade128; w <= widest; ++w) {
            gxi::SetWideShading(w != gxi::kShade128);
            gxi::SetMaxShadeWidth(gxi::ShadeWidth(w));
            EXPECT_EQ("", CopyCacheFirstDiff(general, draw(true), 96)) << "width " << w;
        }
        gxi::SetWideShading(true);
        gxi::SetMaxShadeWidth(gxi::kShade512);
    }
    gxi::SetFastPixelPath(true);
}

// The RGB565 tile bytes of known pixels (big-endian words, red in the top 5
// bits, green in the middle 6, blue in the low 5; alpha dropped): a copy 5
// wide and 2 high from (1, 0), so its second row sits at byte 8 of each
// tile and its fifth texel starts a second tile whose other texels keep
// their bytes.
TEST(GXCopyCacheTest, TextureCopyRgb565TileBytes) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    u32* efb = gxi::Ctx().raster.Color();
    std::memset(efb, 0, 640 * 2 * 4);
    const u32 row1[5] = {
        0xFF0000FFu,  // red 255: 0xF800
        0xFF00FF00u,  // green 255: 0x07E0
        0xFFFF0000u,  // blue 255: 0x001F
        0x00818284u,  // 0x84, 0x82, 0x81: 16 << 11 | 32 << 5 | 16 = 0x8410
        0x12FF0B17u,  // 0x17, 0x0B, 0xFF: 2 << 11 | 2 << 5 | 31 = 0x105F
    };
    for (u32 x = 0; x < 5; ++x) efb[640 + 1 + x] = row1[x];
    std::vector<u8> tex(GXGetTexBufferSize(5, 2, GX_TF_RGB565, GX_FALSE, 0), 0xCD);
    ASSERT_EQ(64u, tex.size());
    GXSetTexCopySrc(1, 0, 5, 2);
    GXSetTexCopyDst(5, 2, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    const u8 tile0[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0x84, 0x10};
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(tile0[k], tex[k]) << k;
    const u8 tile1[12] = {0, 0, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0x10, 0x5F, 0xCD, 0xCD};
    for (u32 k = 0; k < 12; ++k) EXPECT_EQ(tile1[k], tex[32 + k]) << k;
}

// A four-bit red copy, 9 wide and 2 high from (1, 0): two texels a byte, the
// even one in the high nibble, each row of an 8 x 8 tile 4 bytes; the ninth
// texel starts the second tile, and the low nibble it shares keeps its bits.
TEST(GXCopyCacheTest, TextureCopyR4TileBytes) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    u32* efb = gxi::Ctx().raster.Color();
    std::memset(efb, 0, 640 * 2 * 4);
    // Red is the low byte; green and blue do not count.
    const u32 row1[9] = {0xFF1122FFu, 0xFF00FF10u, 0xFFFF002Fu, 0xFF12340Fu, 0xFF000080u,
                         0xFFFFFF7Fu, 0xFF0000C3u, 0xFF55553Cu, 0xFF0102A5u};
    for (u32 x = 0; x < 9; ++x) efb[640 + 1 + x] = row1[x];
    std::vector<u8> tex(GXGetTexBufferSize(9, 2, GXTexFmt(GX_CTF_R4), GX_FALSE, 0), 0xCD);
    ASSERT_EQ(64u, tex.size());
    GXSetTexCopySrc(1, 0, 9, 2);
    GXSetTexCopyDst(9, 2, GXTexFmt(GX_CTF_R4), GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    const u8 tile0[8] = {0x00, 0x00, 0x00, 0x00, 0xF1, 0x20, 0x87, 0xC3};
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(tile0[k], tex[k]) << k;
    for (u32 k = 8; k < 32; ++k) EXPECT_EQ(0xCD, tex[k]) << k;
    const u8 tile1[8] = {0x0D, 0xCD, 0xCD, 0xCD, 0xAD, 0xCD, 0xCD, 0xCD};
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(tile1[k], tex[32 + k]) << k;
}
