// Copies: display copies to YUV 4:2:2 with Y scaling and clear, texture copies
// in colour and depth formats.
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXShadeWidth.h"
#include "GXTestUtil.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace gxtest;

namespace {

std::vector<u8> DisplayCopy(u16 w, u16 h, GXBool clear) {
    std::vector<u8> xfb(size_t(w) * h * 2, 0xEE);
    GXSetDispCopySrc(0, 0, w, h);
    GXSetDispCopyDst(w, h);
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(xfb.data(), clear);
    return xfb;
}

}  // namespace

TEST(GXCopyTest, YuvOfKnownColours) {
    // BT.601 limited range: Y = ((16842 R + 33030 G + 6422 B) >> 16) + 16, ...
    struct Case { u8 r, g, b; u8 y, cb, cr; };
    const Case cases[] = {
        {255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128},   {255, 0, 0, 81, 90, 239},
        {0, 255, 0, 144, 53, 34},       {0, 0, 255, 40, 239, 109},
    };
    for (const Case& c : cases) {
        SetUpPixelSpace();
        ClearEfb({c.r, c.g, c.b, 255});
        const std::vector<u8> xfb = DisplayCopy(16, 2, GX_FALSE);
        EXPECT_EQ(c.y, xfb[0]) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(c.cb, xfb[1]);
        EXPECT_EQ(c.y, xfb[2]);
        EXPECT_EQ(c.cr, xfb[3]);
    }
}

TEST(GXCopyTest, PixelPairsShareAveragedChroma) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    Rect(0, 0, 1, 1, Rgba(255, 0, 0, 255));
    Rect(1, 0, 1, 1, Rgba(0, 0, 255, 255));
    const std::vector<u8> xfb = DisplayCopy(16, 1, GX_FALSE);
    EXPECT_EQ(81, xfb[0]);
    EXPECT_EQ((90 + 239 + 1) / 2, xfb[1]);
    EXPECT_EQ(40, xfb[2]);
    EXPECT_EQ((239 + 109 + 1) / 2, xfb[3]);
}

// The display copy works four pixels at a time with a per-pair tail: random
// frame buffers at every width remainder and source offset, with the filter
// on and off, against the encoding worked pixel by pixel.
TEST(GXCopyTest, DisplayCopyOfRandomPixelsAtEveryWidthRemainder) {
    auto luma = [](s32 r, s32 g, s32 b) { return ((16842 * r + 33030 * g + 6422 * b) >> 16) + 16; };
    auto cb = [](s32 r, s32 g, s32 b) { return ((-9699 * r - 19070 * g + 28770 * b) >> 16) + 128; };
    auto cr = [](s32 r, s32 g, s32 b) { return ((28770 * r - 24117 * g - 4653 * b) >> 16) + 128; };
    std::mt19937 rng(5);
    // Unfiltered; rows above, at and below weighted 16, 32, 16 (of 64); and
    // 10, 90, 113, whose sums pass 255 and saturate; and 126, 189, 126, whose
    // sums pass 16 bits. Each with every register width the processor has
    // (sixteen pixels at a time where it has AVX-512).
    const u8 filters[3][7] = {{8, 8, 10, 12, 10, 8, 8}, {0, 10, 20, 30, 40, 50, 63}, {63, 63, 63, 63, 63, 63, 63}};
    const gxi::ShadeWidth widest = gxi::ShadeWidthInUse();
    for (u32 run = 0; run < 4 * (widest + 1u); ++run) {
        const u32 mode = run % 4;
        gxi::SetMaxShadeWidth(gxi::ShadeWidth(run / 4));
        const bool filtered = mode > 0;
        const u8* vf = filters[mode == 0 ? 0 : mode - 1];
        const u32 wPrev = vf[0] + vf[1], wCur = vf[2] + vf[3] + vf[4], wNext = vf[5] + vf[6];
        for (const u16 w : {u16(1), u16(4), u16(5), u16(6), u16(7), u16(18), u16(37), u16(640)}) {
            SetUpPixelSpace();
            u32* efb = gxi::Ctx().raster.Color();
            for (u32 i = 0; i < 640 * 3; ++i) efb[i] = u32(rng());
            const u16 left = w == 640 ? 0 : u16(1 + w % 3);
            GXSetCopyFilter(GX_FALSE, nullptr, GXBool(filtered), vf);
            std::vector<u8> xfb(size_t(w) * 2 * 2 + 8, 0xEE);
            GXSetDispCopySrc(left, 0, w, 2);
            GXSetDispCopyDst(w, 2);
            GXSetDispCopyYScale(1.0f);
            GXCopyDisp(xfb.data(), GX_FALSE);
            for (u32 y = 0; y < 2; ++y) {
                std::vector<u32> row(w);
                for (u32 x = 0; x < w; ++x) {
                    const u32 at = efb[y * 640 + left + x];
                    row[x] = at;
                    if (!filtered) continue;
                    const u32 above = efb[(y == 0 ? 0 : y - 1) * 640 + left + x];
                    const u32 below = efb[(y == 1 ? 1 : y + 1) * 640 + left + x];
                    row[x] = 0;
                    for (u32 k = 0; k < 24; k += 8) {
                        const u32 v = (((above >> k) & 255) * wPrev + ((at >> k) & 255) * wCur +
                                       ((below >> k) & 255) * wNext + 32) >> 6;
                        row[x] |= std::min<u32>(v, 255) << k;
                    }
                }
                const u8* o = xfb.data() + y * w * 2;
                for (u32 x = 0; x < w; x += 2) {
                    const u32 p0 = row[x], p1 = row[x + 1 < w ? x + 1 : x];
                    const s32 r0 = p0 & 255, g0 = (p0 >> 8) & 255, b0 = (p0 >> 16) & 255;
                    const s32 r1 = p1 & 255, g1 = (p1 >> 8) & 255, b1 = (p1 >> 16) & 255;
                    ASSERT_EQ(luma(r0, g0, b0), o[x * 2]) << w << " " << x;
                    ASSERT_EQ((cb(r0, g0, b0) + cb(r1, g1, b1) + 1) >> 1, o[x * 2 + 1]) << w << " " << x;
                    if (x + 1 == w) continue;  // an odd last pixel writes Y and Cb only
                    ASSERT_EQ(luma(r1, g1, b1), o[x * 2 + 2]) << w << " " << x;
                    ASSERT_EQ((cr(r0, g0, b0) + cr(r1, g1, b1) + 1) >> 1, o[x * 2 + 3]) << w << " " << x;
                }
            }
            EXPECT_EQ(0xEE, xfb[size_t(w) * 4]);
        }
    }
    gxi::SetMaxShadeWidth(gxi::kShade512);
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
}

// A full-size display copy goes over the workers in chunks of lines, its
// clear after every line that reads a row: random colour and depth, a source
// rectangle off the corner, stretched 456 -> 542 lines or not (where the
// clear of a row goes along with the lines that read it) with the filter on;
// the picture against the encoding worked line by line, the cleared buffers
// against the clear, each the same on 1, 3 and 8 threads. In RGBA6 the clear
// keeps alpha (alpha updates off) and depth (depth updates off).
TEST(GXCopyTest, LargeDisplayCopyAndClearAreTheSameOnOneThreeAndEightThreads) {
    auto luma = [](s32 r, s32 g, s32 b) { return ((16842 * r + 33030 * g + 6422 * b) >> 16) + 16; };
    auto cb = [](s32 r, s32 g, s32 b) { return ((-9699 * r - 19070 * g + 28770 * b) >> 16) + 128; };
    auto cr = [](s32 r, s32 g, s32 b) { return ((28770 * r - 24117 * g - 4653 * b) >> 16) + 128; };
    const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};  // 16, 32, 16 of 64
    const u32 left = 8, top = 4, w = 624, h = 456;
    for (const u32 run : {0u, 1u, 2u}) {
        const GXPixelFmt fmt = run == 1 ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24;
        const u32 wantLines = run == 2 ? h : 542;
        const bool rgba6 = fmt == GX_PF_RGBA6_Z24;
        std::vector<u8> firstXfb;
        std::vector<u32> firstColor, firstDepth;
        for (const u32 workers : {1u, 3u, 8u}) {
            SetUpPixelSpace(fmt);
            GXHostSetWorkerCount(workers);
            u32* efb = gxi::Ctx().raster.Color();
            u32* depth = gxi::Ctx().raster.Depth();
            std::mt19937 rng(11);
            for (u32 i = 0; i < 640 * 528; ++i) {
                efb[i] = u32(rng());
                depth[i] = u32(rng()) & 0xFFFFFF;
            }
            const std::vector<u32> before(efb, efb + 640 * 528), depthBefore(depth, depth + 640 * 528);
            GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, filter);
            GXSetDispCopySrc(u16(left), u16(top), u16(w), u16(h));
            const u32 lines = GXSetDispCopyYScale(GXGetYScaleFactor(u16(h), u16(wantLines)));
            ASSERT_EQ(wantLines, lines);
            GXSetDispCopyDst(u16(w), u16(lines));
            GXSetCopyClear(GXColor{10, 20, 30, 40}, 0x345678);
            GXSetZMode(GX_TRUE, GX_ALWAYS, rgba6 ? GX_FALSE : GX_TRUE);
            GXSetColorUpdate(GX_TRUE);
            GXSetAlphaUpdate(GX_FALSE);
            std::vector<u8> xfb(size_t(w) * 2 * lines + 4, 0xEE);
            GXCopyDisp(xfb.data(), GX_TRUE);
            EXPECT_EQ(0xEE, xfb[size_t(w) * 2 * lines]);

            if (workers == 1) {
                const f32 scale = GXGetYScaleFactor(u16(h), u16(wantLines));
                const u32 step = u32(std::lround(256.0f / scale));
                for (u32 j = 0; j < lines; ++j) {
                    const u32 sy = top + std::min<u32>((j * step) >> 8, h - 1);
                    const u32 rows[3] = {sy > top ? sy - 1 : sy, sy, sy + 1 < top + h ? sy + 1 : sy};
                    std::vector<u32> row(w);
                    for (u32 x = 0; x < w; ++x) {
                        for (u32 k = 0; k < 24; k += 8) {
                            const u32 v = (((before[rows[0] * 640 + left + x] >> k) & 255) * 16 +
                                           ((before[rows[1] * 640 + left + x] >> k) & 255) * 32 +
                                           ((before[rows[2] * 640 + left + x] >> k) & 255) * 16 + 32) >> 6;
                            row[x] |= std::min<u32>(v, 255) << k;
                        }
                    }
                    const u8* o = xfb.data() + size_t(j) * w * 2;
                    for (u32 x = 0; x < w; x += 2) {
                        const u32 p0 = row[x], p1 = row[x + 1];
                        const s32 r0 = p0 & 255, g0 = (p0 >> 8) & 255, b0 = (p0 >> 16) & 255;
                        const s32 r1 = p1 & 255, g1 = (p1 >> 8) & 255, b1 = (p1 >> 16) & 255;
                        ASSERT_EQ(luma(r0, g0, b0), o[x * 2]) << j << " " << x;
                        ASSERT_EQ((cb(r0, g0, b0) + cb(r1, g1, b1) + 1) >> 1, o[x * 2 + 1]) << j << " " << x;
                        ASSERT_EQ(luma(r1, g1, b1), o[x * 2 + 2]) << j << " " << x;
                        ASSERT_EQ((cr(r0, g0, b0) + cr(r1, g1, b1) + 1) >> 1, o[x * 2 + 3]) << j << " " << x;
                    }
                }
                // RGBA6 keeps the top six bits of each channel (10, 20, 30 -> 8, 20, 28; their
                // top two bits, all 0, fill the bottom two); RGB8 writes alpha 255.
                const u32 clear = rgba6 ? 0x001C1408u : 0xFF1E140Au;
                const u32 kept = rgba6 ? 0xFF000000u : 0u;
                for (u32 y = 0; y < 528; ++y) {
                    for (u32 x = 0; x < 640; ++x) {
                        const size_t i = size_t(y) * 640 + x;
                        const bool inside = x >= left && x < left + w && y >= top && y < top + h;
                        ASSERT_EQ(inside ? (before[i] & kept) | (clear & ~kept) : before[i], efb[i]) << x << "," << y;
                        ASSERT_EQ(inside && !rgba6 ? 0x345678u : depthBefore[i], depth[i]) << x << "," << y;
                    }
                }
                firstXfb = xfb;
                firstColor.assign(efb, efb + 640 * 528);
                firstDepth.assign(depth, depth + 640 * 528);
            } else {
                EXPECT_TRUE(xfb == firstXfb) << workers << " threads";
                EXPECT_TRUE(std::equal(firstColor.begin(), firstColor.end(), efb)) << workers << " threads";
                EXPECT_TRUE(std::equal(firstDepth.begin(), firstDepth.end(), depth)) << workers << " threads";
            }
        }
    }
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    GXHostSetWorkerCount(1);
}

TEST(GXCopyTest, VerticalFilterAndGammaApplyToTheDisplayCopy) {
    // Rows alternate grey 0 and 128. Unfiltered, Y alternates 16 and
    // (56294 x 128 >> 16) + 16 = 125; a filter weighting the rows above, at
    // and below by 16, 32 and 16 (of 64) makes every row grey 64: Y = 70.
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    for (u32 y = 1; y < 8; y += 2) Rect(0, f32(y), 16, 1, Rgba(128, 128, 128, 255));
    std::vector<u8> xfb = DisplayCopy(16, 8, GX_FALSE);
    EXPECT_EQ(16, xfb[2 * 16 * 2]);
    EXPECT_EQ(125, xfb[3 * 16 * 2]);
    const u8 sample[12][2] = {};
    const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(GX_FALSE, sample, GX_TRUE, filter);
    xfb = DisplayCopy(16, 8, GX_FALSE);
    EXPECT_EQ(70, xfb[2 * 16 * 2]);
    EXPECT_EQ(70, xfb[3 * 16 * 2]);

    // Gamma 2.2 lifts grey 64 to round(255 (64 / 255)^(1 / 2.2)) = 136: Y = 132 instead of 70.
    const u8 plain[7] = {0, 0, 21, 22, 21, 0, 0};
    GXSetCopyFilter(GX_FALSE, sample, GX_TRUE, plain);
    ClearEfb({64, 64, 64, 255});
    EXPECT_EQ(70, DisplayCopy(16, 2, GX_FALSE)[0]);
    GXSetDispCopyGamma(GX_GM_2_2);
    EXPECT_EQ(132, DisplayCopy(16, 2, GX_FALSE)[0]);
}

TEST(GXCopyTest, DisplayCopyWithClearHonoursUpdateFlags) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 32, 4, Rgba(255, 255, 255, 255), 0.25f);
    // Colour on, depth off: the copy clears colour only, and only its rectangle.
    GXSetCopyClear(GXColor{0, 0, 255, 255}, 0x123456);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    std::vector<u8> xfb(16 * 4 * 2);
    GXSetDispCopySrc(0, 0, 16, 4);
    GXSetDispCopyDst(16, 4);
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(xfb.data(), GX_TRUE);
    EXPECT_EQ(235, xfb[0]);  // copied before clearing
    EXPECT_RGB(GXHostReadEfbColor(3, 3), 0, 0, 255);
    EXPECT_RGB(GXHostReadEfbColor(20, 3), 255, 255, 255);
    EXPECT_NEAR(0.25 * 0xFFFFFF, f64(GXHostReadEfbDepth(3, 3)), 2.0);
    // Depth on, colour off.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetColorUpdate(GX_FALSE);
    GXCopyDisp(xfb.data(), GX_TRUE);
    EXPECT_EQ(0x123456u, GXHostReadEfbDepth(3, 3));
}

TEST(GXCopyTest, YScaleStretchesToTheRequestedLines) {
    // PAL: a 456-line frame buffer shown on 542 lines.
    SetUpPixelSpace();
    const f32 f = GXGetYScaleFactor(456, 542);
    GXSetDispCopySrc(0, 0, 640, 456);
    EXPECT_EQ(542u, GXSetDispCopyYScale(f));
    EXPECT_EQ(456u, GXSetDispCopyYScale(GXGetYScaleFactor(456, 456)));
    EXPECT_EQ(480u, GXSetDispCopyYScale(GXGetYScaleFactor(456, 480)));
    // Rows are repeated, not blended (vertical filter off): a red top row and
    // a white rest map to red lines at the top only.
    ClearEfb({255, 255, 255, 255});
    Rect(0, 0, 16, 1, Rgba(255, 0, 0, 255));
    std::vector<u8> xfb(16 * 20 * 2);
    GXSetDispCopySrc(0, 0, 16, 10);
    const u32 lines = GXSetDispCopyYScale(2.0f);
    EXPECT_EQ(19u, lines);
    GXSetDispCopyDst(16, u16(lines));
    GXCopyDisp(xfb.data(), GX_FALSE);
    EXPECT_EQ(81, xfb[0]);
    EXPECT_EQ(81, xfb[16 * 2]);      // line 1 still the red row
    EXPECT_EQ(235, xfb[2 * 16 * 2]); // line 2 the next row
}

TEST(GXCopyTest, TextureCopyInColourFormats) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255});
    Rect(0, 0, 4, 4, Rgba(200, 100, 50, 255));
    Rect(4, 0, 4, 4, Rgba(255, 255, 255, 255));
    struct Case { GXTexFmt copyFmt; GXTexFmt readFmt; u32 x; GXColor want; };
    const Case cases[] = {
        {GX_TF_RGBA8, GX_TF_RGBA8, 1, {200, 100, 50, 255}},
        {GX_TF_RGB565, GX_TF_RGB565, 1, {206, 101, 49, 255}},
        {GX_CTF_R8, GX_TF_I8, 1, {200, 200, 200, 200}},
        {GX_CTF_G8, GX_TF_I8, 1, {100, 100, 100, 100}},
        {GX_TF_I8, GX_TF_I8, 5, {235, 235, 235, 235}},   // intensity is the luma
        {GX_CTF_R4, GX_TF_I4, 1, {204, 204, 204, 204}},
        {GX_CTF_RA8, GX_TF_IA8, 1, {200, 200, 200, 255}},
        {GX_CTF_RA4, GX_TF_IA4, 1, {204, 204, 204, 255}},
        {GX_CTF_A8, GX_TF_I8, 1, {255, 255, 255, 255}},
        {GX_CTF_B8, GX_TF_I8, 1, {50, 50, 50, 50}},
        // Two 8-bit channels read as IA8: the first named channel is the intensity.
        {GX_CTF_RG8, GX_TF_IA8, 1, {200, 200, 200, 100}},
        {GX_CTF_GB8, GX_TF_IA8, 1, {100, 100, 100, 50}},
    };
    for (const Case& c : cases) {
        std::vector<u8> tex(GXGetTexBufferSize(8, 8, c.copyFmt, GX_FALSE, 0), 0);
        GXSetTexCopySrc(0, 0, 8, 8);
        GXSetTexCopyDst(8, 8, c.copyFmt, GX_FALSE);
        GXCopyTex(tex.data(), GX_FALSE);
        EXPECT_EQ(ColorText(c.want), ColorText(GXHostDecodeTexel(tex.data(), 8, 8, c.readFmt, c.x, 2)))
            << "format " << c.copyFmt;
    }
}

// A large RGBA8 copy from an offset, its size no multiple of the 4 x 4
// tiles: every texel reads back as the frame buffer's pixel, on one thread
// and on three, and the texels past the copied width keep what was there.
TEST(GXCopyTest, TextureCopyRgba8IsTheFrameBufferTexelForTexel) {
    for (const u32 workers : {1u, 3u}) {
        SetUpPixelSpace(GX_PF_RGBA6_Z24);
        GXHostSetWorkerCount(workers);
        ClearEfb({0, 0, 0, 0});
        // Every channel, alpha included, varies across the picture.
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
        const u32 colours[4] = {Rgba(250, 10, 90, 20), Rgba(5, 240, 30, 250), Rgba(120, 60, 250, 90),
                                Rgba(30, 200, 10, 160)};
        for (u32 i = 0; i < 4; ++i) {
            GXPosition3f32(corners[i][0], corners[i][1], -0.5f);
            GXColor1u32(colours[i]);
        }
        GXEnd();
        const u16 w = 301, h = 203;  // 61,103 texels
        std::vector<u8> tex(GXGetTexBufferSize(w, h, GX_TF_RGBA8, GX_FALSE, 0), 0xCD);
        GXSetTexCopySrc(3, 5, w, h);
        GXSetTexCopyDst(w, h, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(tex.data(), GX_FALSE);
        u32 diffs = 0;
        for (u32 y = 0; y < h && diffs < 3; ++y) {
            for (u32 x = 0; x < w && diffs < 3; ++x) {
                const std::string want = ColorText(GXHostReadEfbColor(3 + x, 5 + y));
                const std::string got = ColorText(GXHostDecodeTexel(tex.data(), w, h, GX_TF_RGBA8, x, y));
                if (want != got) {
                    ++diffs;
                    ADD_FAILURE() << workers << " workers, texel (" << x << ", " << y << "): " << got << " for "
                                  << want;
                }
            }
        }
        EXPECT_EQ(ColorText({0xCD, 0xCD, 0xCD, 0xCD}), ColorText(GXHostDecodeTexel(tex.data(), 304, h, GX_TF_RGBA8, 302, 7)))
            << "outside the copy";
        GXHostSetWorkerCount(1);
    }
}

// Copies in the other formats (texel by texel, rows spread over the
// threads): the same bytes on three threads as on one, for tiles of every
// height, a size that is no multiple of them, and the half-size copy.
TEST(GXCopyTest, TextureCopiesInEveryFormatAreTheSameOnOneAndThreeThreads) {
    struct Copy { GXTexFmt fmt; bool mip; };
    const Copy copies[] = {{GXTexFmt(GX_CTF_R4), false}, {GX_TF_I8, false},      {GX_TF_IA4, false},
                           {GX_TF_IA8, false},           {GX_TF_RGB5A3, false},  {GX_TF_I4, true},
                           {GX_TF_RGB565, true},         {GXTexFmt(GX_TF_Z8), false}};
    for (const Copy& c : copies) {
        std::vector<u8> bytes[2];
        for (u32 run = 0; run < 2; ++run) {
            SetUpPixelSpace(GX_PF_RGBA6_Z24);
            GXHostSetWorkerCount(run == 0 ? 1 : 3);
            ClearEfb({0, 0, 0, 0});
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const f32 corners[4][3] = {{0, 0, -0.9f}, {640, 0, -0.5f}, {640, 480, -0.1f}, {0, 480, -0.6f}};
            const u32 colours[4] = {Rgba(250, 10, 90, 20), Rgba(5, 240, 30, 250), Rgba(120, 60, 250, 90),
                                    Rgba(30, 200, 10, 160)};
            for (u32 i = 0; i < 4; ++i) {
                GXPosition3f32(corners[i][0], corners[i][1], corners[i][2]);
                GXColor1u32(colours[i]);
            }
            GXEnd();
            const u16 w = 301, h = 203;
            const u16 dw = c.mip ? w / 2 : w, dh = c.mip ? h / 2 : h;
            bytes[run].assign(GXGetTexBufferSize(dw, dh, c.fmt, GX_FALSE, 0), 0xCD);
            GXSetTexCopySrc(3, 5, w, h);
            GXSetTexCopyDst(dw, dh, c.fmt, GXBool(c.mip));
            GXCopyTex(bytes[run].data(), GX_FALSE);
            GXHostSetWorkerCount(1);
        }
        EXPECT_TRUE(bytes[0] == bytes[1]) << "format " << u32(c.fmt) << (c.mip ? " half size" : "");
        EXPECT_TRUE(std::any_of(bytes[0].begin(), bytes[0].end(), [](u8 b) { return b != 0xCD; })) << u32(c.fmt);
    }
}

// The RGBA8 tile bytes of known pixels: per 4 x 4 tile the A R pairs of its
// sixteen texels row by row, then their G B pairs. Pixel (x, y) of the frame
// buffer holds the bytes R = 4i, G = 4i + 1, B = 4i + 2, A = 4i + 3 with
// i = y * 8 + x; a copy 7 wide (a partial second tile) from (1, 0).
TEST(GXCopyTest, TextureCopyRgba8TileBytes) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    u32* efb = gxi::Ctx().raster.Color();
    for (u32 y = 0; y < 4; ++y) {
        for (u32 x = 0; x < 8; ++x) {
            const u32 i = y * 8 + x;
            efb[y * 640 + x] = (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24;
        }
    }
    std::vector<u8> tex(GXGetTexBufferSize(8, 4, GX_TF_RGBA8, GX_FALSE, 0), 0xCD);
    ASSERT_EQ(128u, tex.size());
    GXSetTexCopySrc(1, 0, 7, 4);
    GXSetTexCopyDst(7, 4, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    // Tile 0, row 0: pixels 1..4 (i = 1..4); row 1 starts with i = 9.
    const u8 ar0[10] = {7, 4, 11, 8, 15, 12, 19, 16, 39, 36};
    const u8 gb0[10] = {5, 6, 9, 10, 13, 14, 17, 18, 37, 38};
    for (u32 k = 0; k < 10; ++k) {
        EXPECT_EQ(ar0[k], tex[k]) << k;
        EXPECT_EQ(gb0[k], tex[32 + k]) << k;
    }
    // Tile 1, row 3: pixels 5..7 of row 3 (i = 29..31), then the texel past the copy untouched.
    const u8 ar1[8] = {119, 116, 123, 120, 127, 124, 0xCD, 0xCD};
    const u8 gb1[8] = {117, 118, 121, 122, 125, 126, 0xCD, 0xCD};
    for (u32 k = 0; k < 8; ++k) {
        EXPECT_EQ(ar1[k], tex[64 + 24 + k]) << k;
        EXPECT_EQ(gb1[k], tex[64 + 32 + 24 + k]) << k;
    }
}

TEST(GXCopyTest, TextureCopyOfDepthAndHalfSize) {
    SetUpPixelSpace();
    ClearEfb({0, 0, 0, 255}, 0x00ABCDEF & 0xFFFFFF);
    std::vector<u8> tex(GXGetTexBufferSize(8, 8, GX_CTF_Z8L, GX_FALSE, 0), 0);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_CTF_Z8L, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    EXPECT_EQ(0xEF, GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_I8, 3, 3).r);  // low 8 bits of depth
    GXSetTexCopyDst(8, 8, GX_TF_Z8, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    EXPECT_EQ(0xAB, GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_I8, 3, 3).r);
    // Half-size copy averages 2 x 2 blocks.
    Rect(0, 0, 1, 2, Rgba(200, 0, 0, 255));
    std::vector<u8> half(GXGetTexBufferSize(4, 4, GX_TF_RGBA8, GX_FALSE, 0), 0);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(half.data(), GX_FALSE);
    EXPECT_EQ(100, GXHostDecodeTexel(half.data(), 4, 4, GX_TF_RGBA8, 0, 0).r);
}

TEST(GXCopyTest, TextureCopyWithClearClearsOnlyItsSource) {
    SetUpPixelSpace();
    ClearEfb({10, 10, 10, 255});
    GXSetCopyClear(GXColor{0, 200, 0, 255}, 0xFFFFFF);
    std::vector<u8> tex(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
    GXSetTexCopySrc(8, 8, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex.data(), GX_TRUE);
    EXPECT_EQ(10, GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_RGBA8, 0, 0).r);
    EXPECT_RGB(GXHostReadEfbColor(8, 8), 0, 200, 0);
    EXPECT_RGB(GXHostReadEfbColor(15, 15), 0, 200, 0);
    EXPECT_RGB(GXHostReadEfbColor(7, 8), 10, 10, 10);
    EXPECT_RGB(GXHostReadEfbColor(16, 15), 10, 10, 10);
}

// A clear without a copy is queued with the drawing: it lands over the
// triangles drawn before it (several of them waiting in a band it crosses)
// and under those drawn after it, with the update flags and pixel format it
// was made with; the same whether the drawing is waited for between the
// calls or not, on one, three and eight threads.
TEST(GXCopyTest, ClearWithoutCopyKeepsItsPlaceAmongTheDraws) {
    // Channel values that both pixel formats keep as they are.
    const GXColor bg{65, 65, 65, 255}, c1{0, 0, 255, 130}, c3{195, 130, 65, 0};
    const u32 red = Rgba(255, 0, 0, 255), green = Rgba(0, 255, 0, 255), yellow = Rgba(255, 255, 0, 130);
    std::vector<u8> noTexels(64);
    auto clearOnly = [&](u16 l, u16 t, u16 w, u16 h, GXColor c, u32 z, bool color, bool alpha, bool depth,
                         bool toNull) {
        GXSetCopyClear(c, z);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GXBool(depth));
        GXSetColorUpdate(GXBool(color));
        GXSetAlphaUpdate(GXBool(alpha));
        GXSetTexCopySrc(l, t, w, h);
        GXSetTexCopyDst(0, 0, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(toNull ? nullptr : noTexels.data(), GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_TRUE);
    };
    for (const GXPixelFmt fmt : {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24}) {
        SCOPED_TRACE(fmt == GX_PF_RGB8_Z24 ? "RGB8" : "RGBA6");
        std::vector<u32> firstColor, firstDepth;
        for (const u32 workers : {1u, 3u, 8u}) {
            for (const bool wait : {true, false}) {
                SCOPED_TRACE(std::to_string(workers) + (wait ? " threads, waiting" : " threads"));
                SetUpPixelSpace(fmt);
                GXHostSetWorkerCount(workers);
                ClearEfb(bg);
                GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
                auto step = [&] {
                    if (wait) GXDrawDone();
                };
                // Forty small rects at depth 0.5 in rows 0 .. 38, each band holding several.
                for (u32 i = 0; i < 40; ++i) Rect(f32(i * 16), f32((i % 4) * 10), 12, 9, red, 0.5f);
                step();
                clearOnly(20, 5, 300, 30, c1, 0, true, true, false, true);  // colour only, rows 5 .. 34
                step();
                Rect(200, 0, 200, 48, green, 0.75f);  // behind the red rects, in front of the background
                step();
                clearOnly(100, 30, 200, 20, GXColor{}, 0x200000, false, false, true, false);  // depth only
                step();
                Rect(150, 25, 200, 30, yellow, 0.25f);
                step();
                clearOnly(0, 44, 640, 8, c3, 0, true, false, false, true);  // colour without alpha
                const u32* efb = gxi::Ctx().raster.Color();
                const u32* depth = gxi::Ctx().raster.Depth();
                if (firstColor.empty()) {
                    auto rgb = [&](u32 x, u32 y) { return efb[y * 640 + x] & 0xFFFFFFu; };
                    EXPECT_EQ(0xFF0000u, rgb(30, 12));   // the first clear, where nothing else drew
                    EXPECT_EQ(0xFF0000u, rgb(20, 12));   // ... over a red rect drawn before it
                    EXPECT_EQ(0x00FF00u, rgb(250, 12));  // green drawn over it
                    EXPECT_EQ(0xFF0000u, rgb(210, 12));  // ... where green fails a red rect's depth it kept
                    EXPECT_EQ(0x414141u, rgb(160, 40));  // yellow fails the cleared depth
                    EXPECT_EQ(0x200000u, depth[40 * 640 + 160]);
                    EXPECT_EQ(0x00FFFFu, rgb(320, 40));  // yellow beside the depth clear
                    EXPECT_EQ(0x4182C3u, rgb(320, 46));  // the last clear over yellow
                    EXPECT_EQ(fmt == GX_PF_RGBA6_Z24 ? 130u : 255u, efb[46 * 640 + 320] >> 24);
                    firstColor.assign(efb, efb + 640 * 528);
                    firstDepth.assign(depth, depth + 640 * 528);
                } else {
                    EXPECT_TRUE(std::equal(firstColor.begin(), firstColor.end(), efb));
                    EXPECT_TRUE(std::equal(firstDepth.begin(), firstDepth.end(), depth));
                }
            }
        }
    }
    GXHostSetWorkerCount(1);
}

// A copy that clears its source, large enough for the workers and no
// multiple of the tiles: the texels are the picture before the clear, and
// exactly the source rectangle is cleared, colour and depth.
TEST(GXCopyTest, TextureCopyWithClearCopiesThePictureBeforeClearingIt) {
    const GXTexFmt formats[] = {GX_TF_RGBA8, GX_TF_RGB565, GXTexFmt(GX_CTF_R4), GX_TF_I8};
    for (const GXTexFmt fmt : formats) {
        for (const u32 workers : {1u, 3u}) {
            SCOPED_TRACE("format " + std::to_string(fmt) + ", " + std::to_string(workers) + " workers");
            SetUpPixelSpace();
            GXHostSetWorkerCount(workers);
            std::vector<u8> bytes[2];
            for (u32 run = 0; run < 2; ++run) {
                ClearEfb({0, 0, 0, 255});
                GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                const f32 corners[4][3] = {{0, 0, -0.9f}, {640, 0, -0.5f}, {640, 480, -0.1f}, {0, 480, -0.6f}};
                const u32 colours[4] = {Rgba(250, 10, 90, 255), Rgba(5, 240, 30, 255), Rgba(120, 60, 250, 255),
                                        Rgba(30, 200, 10, 255)};
                for (u32 i = 0; i < 4; ++i) {
                    GXPosition3f32(corners[i][0], corners[i][1], corners[i][2]);
                    GXColor1u32(colours[i]);
                }
                GXEnd();
                GXSetCopyClear(GXColor{0, 200, 0, 255}, 0x123456);
                bytes[run].assign(GXGetTexBufferSize(301, 203, fmt, GX_FALSE, 0), 0xCD);
                GXSetTexCopySrc(3, 5, 301, 203);
                GXSetTexCopyDst(301, 203, fmt, GX_FALSE);
                GXCopyTex(bytes[run].data(), GXBool(run == 1));
            }
            EXPECT_TRUE(bytes[0] == bytes[1]);
            for (const auto& [x, y] : {std::pair{3u, 5u}, {303u, 5u}, {3u, 207u}, {303u, 207u}, {150u, 100u}}) {
                SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
                EXPECT_RGB(GXHostReadEfbColor(x, y), 0, 200, 0);
                EXPECT_EQ(0x123456u, GXHostReadEfbDepth(x, y)) << x << " " << y;
            }
            for (const auto& [x, y] : {std::pair{2u, 5u}, {304u, 5u}, {3u, 4u}, {303u, 208u}}) {
                const GXColor c = GXHostReadEfbColor(x, y);
                EXPECT_FALSE(c.r == 0 && c.g == 200 && c.b == 0) << x << " " << y;
                EXPECT_NE(0x123456u, GXHostReadEfbDepth(x, y)) << x << " " << y;
            }
            GXHostSetWorkerCount(1);
        }
    }
}

TEST(GXCopyTest, CopiedTextureIsSampledFresh) {
    // Draw, copy into a texture, redraw differently, copy again into the same
    // memory: sampling must show the second copy.
    SetUpPixelSpace();
    std::vector<u8> tex(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    const u8 reds[2] = {60, 180};
    for (u8 red : reds) {
        ClearEfb({red, 0, 0, 255});
        GXSetTexCopySrc(0, 0, 8, 8);
        GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(tex.data(), GX_FALSE);
        // Show the texture at (100, 100) with a texture-only stage.
        GXSetNumChans(0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XY, GX_S16, 0);
        GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_U8, 0);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
        Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -0.5f}};
        GXLoadPosMtxImm(m, GX_PNMTX0);
        GXBegin(GX_QUADS, GX_VTXFMT2, 4);
        GXPosition2s16(100, 100); GXTexCoord2u8(0, 0);
        GXPosition2s16(108, 100); GXTexCoord2u8(1, 0);
        GXPosition2s16(108, 108); GXTexCoord2u8(1, 1);
        GXPosition2s16(100, 108); GXTexCoord2u8(0, 1);
        GXEnd();
        EXPECT_EQ(red, GXHostReadEfbColor(103, 103).r);
    }
}
