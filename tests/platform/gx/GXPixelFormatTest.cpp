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

namespace {

// The frame buffer's word at (x, y) as it lies, without settling anything.
u32 RawWord(u32 x, u32 y) { return gxi::Ctx().raster.ColorData()[y * 640 + x]; }

}  // namespace

// A format change is settled where the next draws and reads need it: a small
// draw converts the columns it covers (and their neighbours within 32), the
// rest of its rows wait until something reads them, and then read right.
TEST(GXPixelFormatTest, ASmallDrawSettlesOnlyWhatItCovers) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0x12, 0x34, 0x56, 0x00});
    GXDrawDone();
    ASSERT_EQ(0xFF563412u, RawWord(100, 10));
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    // 255, 125, 0, 0 is already six-bit fields widened: kept as 0x00007DFF.
    Rect(0, 0, 40, 40, 0xFF7D0000u);
    GXDrawDone();
    EXPECT_EQ(0x00007DFFu, RawWord(0, 0));
    EXPECT_EQ(0x00007DFFu, RawWord(39, 39));
    // 0x123456 read as 4, 35, 17, 22 -> 16, 142, 69, 89: 0x59458E10; column
    // 40 shares the drawn columns' group, the draw's neighbour.
    EXPECT_EQ(0x59458E10u, RawWord(40, 5));
    // Same rows, far columns, and far rows: not converted yet.
    EXPECT_EQ(0xFF563412u, RawWord(100, 10));
    EXPECT_EQ(0xFF563412u, RawWord(5, 300));
    // A read converts what it reads.
    ExpectPixel({16, 142, 69, 89}, GXHostReadEfbColor(100, 10), "far column read in RGBA6");
    EXPECT_EQ(0x59458E10u, RawWord(100, 10));
    EXPECT_EQ(0xFF563412u, RawWord(5, 300));

    // Back in RGB8: the drawn words read as 0xFDF000, the rest as they were.
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    ExpectPixel({0xFD, 0xF0, 0x00, 255}, GXHostReadEfbColor(39, 0), "drawn in RGBA6, read in RGB8");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(40, 5), "converted neighbour, back in RGB8");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(100, 10), "read in RGBA6, back in RGB8");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(639, 11), "same band, never read");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(5, 300), "far row");
    // The far row never took the round trip: its words were never rewritten.
    EXPECT_EQ(0xFF563412u, RawWord(600, 300));
    EXPECT_EQ(0u, GXHostGetError());
}

// Copies settle the rectangle they read (and a clear along with them the one
// it writes), and leave the columns beside it for later.
TEST(GXPixelFormatTest, ACopySettlesTheRectangleItReads) {
    SetUpPixelSpace(GX_PF_RGB8_Z24);
    ClearEfb({0x12, 0x34, 0x56, 0x00});
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    std::vector<u8> tex(8 * 8 * 4, 0);
    GXSetTexCopySrc(64, 16, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear({255, 125, 0, 0}, 0xFFFFFF);
    GXCopyTex(tex.data(), GX_TRUE);
    GXPixModeSync();
    ExpectPixel({16, 142, 69, 89}, GXHostDecodeTexel(tex.data(), 8, 8, GX_TF_RGBA8, 7, 7), "copied in RGBA6");
    EXPECT_EQ(0x00007DFFu, RawWord(64, 16));  // cleared in RGBA6
    EXPECT_EQ(0x59458E10u, RawWord(95, 23));  // read, not cleared
    EXPECT_EQ(0xFF563412u, RawWord(96, 16));
    EXPECT_EQ(0xFF563412u, RawWord(63, 16));
    EXPECT_EQ(0xFF563412u, RawWord(64, 0));

    // RGB8 again: the cleared words read as 0xFDF000; their group's others and
    // the untouched columns as they were, through one more switch and back too.
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    ExpectPixel({0xFD, 0xF0, 0x00, 255}, GXHostReadEfbColor(71, 23), "cleared in RGBA6");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(72, 23), "read in RGBA6, beside the clear");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(96, 16), "beside the copy");
    ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(64, 0), "above the copy");
    EXPECT_EQ(0u, GXHostGetError());
}

// A draw across a group border converts both groups; words drawn without
// alpha 255 in one group and untouched words in the next go through further
// switches each their own way, with any number of drawing threads.
TEST(GXPixelFormatTest, DrawsAcrossGroupsKeepEachGroupsWords) {
    for (u32 workers : {1u, 4u}) {
        const std::string with = " (" + std::to_string(workers) + " threads)";
        SetUpPixelSpace(GX_PF_RGB8_Z24);
        GXHostSetWorkerCount(workers);
        ClearEfb({0x12, 0x34, 0x56, 0x00});
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        Rect(30, 0, 4, 4, 0xFF7D0000u);
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        // 0xFDF000 read as RGBA6 again: 255, 125, 0, 0.
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        ExpectPixel({255, 125, 0, 0}, GXHostReadEfbColor(30, 0), "drawn, left group" + with);
        ExpectPixel({255, 125, 0, 0}, GXHostReadEfbColor(33, 3), "drawn, right group" + with);
        ExpectPixel({16, 142, 69, 89}, GXHostReadEfbColor(29, 0), "beside, left group" + with);
        ExpectPixel({16, 142, 69, 89}, GXHostReadEfbColor(34, 3), "beside, right group" + with);
        ExpectPixel({16, 142, 69, 89}, GXHostReadEfbColor(64, 0), "next group" + with);
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        ExpectPixel({0xFD, 0xF0, 0x00, 255}, GXHostReadEfbColor(33, 0), "drawn, in RGB8" + with);
        ExpectPixel({0x12, 0x34, 0x56, 255}, GXHostReadEfbColor(64, 0), "next group, in RGB8" + with);
        EXPECT_EQ(0u, GXHostGetError()) << with;
    }
    GXHostSetWorkerCount(0);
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
