// The frame buffer keeps 24 bits a pixel: switching between RGB8 and RGBA6
// reads the same bits the other way (8-8-8 <-> 6-6-6-6), without converting.
#include "GXTestUtil.h"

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
