// The write-gather pipe redirected to memory: writes land one after the other
// in the console's byte order, so a picture tiled through the pipe equals the
// same tiles written directly.
#include "GXTestUtil.h"

#include <cstdint>

using namespace gxtest;

namespace {

struct alignas(32) Buffer {
    u8 bytes[512];
};

}  // namespace

TEST(GXWriteGatherTest, WritesLandSequentiallyInTheConsolesByteOrder) {
    SetUpPixelSpace();
    Buffer out;
    std::memset(out.bytes, 0xEE, sizeof out.bytes);
    EXPECT_NE(nullptr, GXRedirectWriteGatherPipe(out.bytes));
    GXWGFifoU8(0x12);
    GXWGFifoU16(0x3456);
    GXWGFifoU32(0x789ABCDE);
    GXWGFifoF32(1.0f);
    GXRestoreWriteGatherPipe();
    const u8 want[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x3F, 0x80, 0x00, 0x00, 0xEE};
    EXPECT_EQ(0, std::memcmp(want, out.bytes, sizeof want));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();

    // Restored: writes go to the FIFO again (outside a primitive: reported), not to memory.
    GXWGFifoU8(0x55);
    EXPECT_EQ(0xEE, out.bytes[11]);
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_VERTEX_STREAM);

    // A destination off a 32-byte boundary is refused.
    GXHostClearError();
    EXPECT_EQ(nullptr, GXRedirectWriteGatherPipe(out.bytes + 4));
    EXPECT_NE(0u, GXHostGetError() & GX_HOST_ERR_BAD_ARGUMENT);
}

TEST(GXWriteGatherTest, TilingThroughThePipeEqualsTheTilesWrittenDirectly) {
    SetUpPixelSpace();
    // A linear 8 x 8 RGB565 picture, tiled as the camera picture is: 4 x 4 tiles
    // left to right, each as four rows of 8 bytes written through the pipe.
    constexpr u32 kW = 8, kH = 8;
    auto pixel = [](u32 x, u32 y) { return u16(0x0841 * (x + 1) + 0x1000 * y); };
    Buffer piped;
    std::memset(piped.bytes, 0, sizeof piped.bytes);
    ASSERT_NE(nullptr, GXRedirectWriteGatherPipe(piped.bytes));
    for (u32 ty = 0; ty < kH; ty += 4) {
        for (u32 tx = 0; tx < kW; tx += 4) {
            for (u32 row = 0; row < 4; ++row) {
                const u32 y = ty + row;
                GXWGFifoU32(u32(pixel(tx, y)) << 16 | pixel(tx + 1, y));
                GXWGFifoU16(pixel(tx + 2, y));
                GXWGFifoU8(u8(pixel(tx + 3, y) >> 8));
                GXWGFifoU8(u8(pixel(tx + 3, y)));
            }
        }
    }
    GXRestoreWriteGatherPipe();
    const std::vector<u8> direct = MakeTexture(GX_TF_RGB565, kW, kH, pixel);
    ASSERT_EQ(128u, direct.size());
    EXPECT_EQ(0, std::memcmp(direct.data(), piped.bytes, direct.size()));
    // And the processor reads it back as the picture.
    for (u32 y = 0; y < kH; ++y) {
        for (u32 x = 0; x < kW; ++x) {
            const GXColor got = GXHostDecodeTexel(piped.bytes, kW, kH, GX_TF_RGB565, x, y);
            const GXColor want = GXHostDecodeTexel(direct.data(), kW, kH, GX_TF_RGB565, x, y);
            EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << x << ", " << y;
        }
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}
