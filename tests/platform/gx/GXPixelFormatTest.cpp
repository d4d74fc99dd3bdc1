// The frame buffer keeps 24 bits a pixel: switching between RGB8 and RGBA6
// reads the same bits the other way (8-8-8 <-> 6-6-6-6), without converting.
#include "platform/gx/GXGlobal.h"
#include "GXTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace gxtest;

namespace {

struct PixFmtCase {
    const char* what;
    GXPixelFmt before;
    GXColor written;  // cleared in `before`
    GXPixelFmt after;
    GXColor read;
};

void ExpectPixel(GXColor want, GXColor got, const std::string& what) {
    EXPECT_EQ(want.r, got.r) << what;
    EXPECT_EQ(want.g, got.g) << what;
    EXPECT_EQ(want.b, got.b) << what;
    EXPECT_EQ(want.a, got.a) << what;
}

}  // namespace

TEST(GXPixelFormatTest, AChangeOfFormatReadsTheSameTwentyFourBits) {
    const PixFmtCase cases[] = {
        // 0xFDF000 = 111111 011111 000000 000000 -> 63, 31, 0, 0 -> 255, 125, 0, 0.
        {"packed word to RGBA6", GX_PF_RGB8_Z24, {0xFD, 0xF0, 0x00, 0x00}, GX_PF_RGBA6_Z24, {255, 125, 0, 0}},
        // 0x123456 = 000100 100011 010001 010110 -> 4, 35, 17, 22 -> 16, 142, 69, 89.
        {"mixed bits to RGBA6", GX_PF_RGB8_Z24, {0x12, 0x34, 0x56, 0x00}, GX_PF_RGBA6_Z24, {16, 142, 69, 89}},
        // 63, 31, 0, 0 -> 0xFDF000; no alpha in RGB8.
        {"RGBA6 to RGB8", GX_PF_RGBA6_Z24, {255, 125, 0, 0}, GX_PF_RGB8_Z24, {0xFD, 0xF0, 0x00, 255}},
        // 4, 35, 17, 22 kept as 16, 142, 69, 89 -> 0x123456.
        {"RGBA6 back to bytes", GX_PF_RGBA6_Z24, {16, 142, 69, 89}, GX_PF_RGB8_Z24, {0x12, 0x34, 0x56, 255}},
        {"same RGBA6 again", GX_PF_RGBA6_Z24, {16, 142, 69, 89}, GX_PF_RGBA6_Z24, {16, 142, 69, 89}},
        {"same RGB8 again", GX_PF_RGB8_Z24, {0x12, 0x34, 0x56, 0x00}, GX_PF_RGB8_Z24, {0x12, 0x34, 0x56, 255}},
    };
    for (const PixFmtCase& c : cases) {
        SetUpPixelSpace(c.before);
        ClearEfb(c.written);
        GXSetPixelFmt(c.after, GX_ZC_LINEAR);
        ExpectPixel(c.read, GXHostReadEfbColor(5, 7), c.what);
        ExpectPixel(c.read, GXHostReadEfbColor(639, 527), std::string(c.what) + ", last pixel");
        EXPECT_EQ(0u, GXHostGetError()) << c.what;
    }
}

// The texture copy of an RGBA6 buffer cleared in RGB8 holds the reinterpreted
// fields expanded to 8 bits; returning to RGB8 gives the cleared bytes back.
TEST(GXPixelFormatTest, TextureCopyOfAReinterpretedClearAndTheWayBack) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0xFD, 0xF0, 0x00, 0x00});
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    std::vector<u8> tex(8 * 8 * 4, 0);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    GXPixModeSync();
    ExpectPixel({255, 125, 0, 0}, GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_RGBA8, 3, 4), "RGBA8 copy");
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    ExpectPixel({0xFD, 0xF0, 0x00, 255}, GXHostReadEfbColor(3, 4), "back in RGB8");
}

// Switches back and forth read the bits anew each time, wherever they were
// last drawn: rows drawn between two switches, rows of the same band left
// alone, rows far away, and words whose alpha was not 255.
TEST(GXPixelFormatTest, SwitchesBackAndForthKeepEveryRowsBits) {
    const GXColor bytes = {0x12, 0x34, 0x56, 255};
    const GXColor fields = {16, 142, 69, 89};
    const GXColor drawnAsBytes = {0xFD, 0xF0, 0x00, 255};  // 255, 125, 0, 0 drawn in RGBA6

    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0x12, 0x34, 0x56, 0x00});
    for (int round = 0; round < 3; ++round) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        ExpectPixel(fields, GXHostReadEfbColor(600, 300), "far row in RGBA6, round " + std::to_string(round));
        if (round == 1) Rect(0, 0, 20, 20, 0xFF7D0000u);
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    }
    ExpectPixel(drawnAsBytes, GXHostReadEfbColor(2, 2), "drawn in RGBA6, read in RGB8");
    ExpectPixel(bytes, GXHostReadEfbColor(600, 5), "same band, not drawn");
    ExpectPixel(bytes, GXHostReadEfbColor(5, 300), "far row");
    ExpectPixel(bytes, GXHostReadEfbColor(639, 527), "last pixel");

    // Without a read in between: three switches read as one.
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0x12, 0x34, 0x56, 0x00});
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    ExpectPixel(fields, GXHostReadEfbColor(5, 300), "RGB8 -> RGBA6 -> RGB8 -> RGBA6");

    // RGBA6 words with alpha 89: the way through RGB8 and back keeps them.
    SetUpPixelSpace(GX_PF_RGBA6_Z24);
    ClearEfb(fields);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    ExpectPixel(fields, GXHostReadEfbColor(5, 300), "RGBA6 -> RGB8 -> RGBA6");
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    ExpectPixel(bytes, GXHostReadEfbColor(5, 300), "RGBA6 -> RGB8 -> RGBA6 -> RGB8");

    // An RGB8 word whose alpha is not 255 (written by the host) does not come
    // back from RGBA6 unchanged: RGB8 has no alpha to keep.
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0x12, 0x34, 0x56, 0x00});
    gxi::Ctx().raster.Color()[300 * 640 + 5] = 0x00563412u;
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    ExpectPixel(bytes, GXHostReadEfbColor(5, 300), "host word through RGBA6");

    // Likewise an RGBA6 word whose red byte is no widened six-bit field
    // (17, where 4 widens to 16): through RGB8 it comes back as 16.
    SetUpPixelSpace(GX_PF_RGBA6_Z24);
    ClearEfb(fields);
    gxi::Ctx().raster.Color()[300 * 640 + 5] = 0x59458E11u;
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    ExpectPixel(fields, GXHostReadEfbColor(5, 300), "host word through RGB8");
    // Drawn in RGBA6 between the switches: the drawn words come back too.
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    Rect(0, 0, 20, 20, 0xFF7D0000u);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    ExpectPixel({255, 125, 0, 0}, GXHostReadEfbColor(2, 2), "drawn in RGBA6, through RGB8");
    ExpectPixel(fields, GXHostReadEfbColor(600, 5), "same band, not drawn, through RGB8");
}

// A change of format is queued with the drawing: what was drawn before it is
// read anew, what is drawn after it is written in the new format, in every
// band; the same whether the drawing is waited for between the calls or
// not, on one, three and eight threads.
TEST(GXPixelFormatTest, AChangeKeepsItsPlaceAmongTheDraws) {
    const GXColor fields = {16, 142, 69, 89};  // 0x123456 read as RGBA6
    std::vector<u32> first;
    for (const u32 workers : {1u, 3u, 8u}) {
        for (const bool wait : {true, false}) {
            const std::string what = std::to_string(workers) + (wait ? " threads, waiting" : " threads");
            SetUpPixelSpace(GX_PF_RGB8_Z24);
            GXHostSetWorkerCount(workers);
            ClearEfb({0x12, 0x34, 0x56, 0x00});
            auto step = [&] {
                if (wait) GXDrawDone();
            };
            // Thirty small rects in rows 0 .. 43, several in each band, drawn as bytes.
            for (u32 i = 0; i < 30; ++i) Rect(f32(i * 20), f32((i % 5) * 9), 15, 8, Rgba(0xFD, 0xF0, 0x00, 255));
            step();
            GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
            step();
            Rect(300, 0, 40, 48, Rgba(16, 142, 69, 89));  // fields, over some of the rects
            step();
            GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
            step();
            Rect(0, 40, 640, 6, Rgba(0x12, 0x34, 0x56, 255));
            GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
            if (first.empty()) {
                ExpectPixel({255, 125, 0, 0}, GXHostReadEfbColor(2, 2), "a rect drawn as bytes, " + what);
                ExpectPixel(fields, GXHostReadEfbColor(310, 20), "the rect drawn as fields, " + what);
                ExpectPixel(fields, GXHostReadEfbColor(600, 42), "the last rect, drawn as bytes, " + what);
                ExpectPixel(fields, GXHostReadEfbColor(5, 300), "the clear, " + what);
                const u32* efb = gxi::Ctx().raster.Color();
                first.assign(efb, efb + 640 * 528);
            } else {
                const u32* efb = gxi::Ctx().raster.Color();
                EXPECT_TRUE(std::equal(first.begin(), first.end(), efb)) << what;
            }
        }
    }
    GXHostSetWorkerCount(1);
}
