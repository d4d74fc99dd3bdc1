// The frame's row loops on both paths: triples split into planes and texels
// laid into tiles at byte positions worked out by hand (widths with tails),
// and every one of the 2^24 colours the same as VornYCbCrToRGB.
#include "platform/vorn/VornPlaneRows.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vorn/VornJpeg.h"

namespace {

// Runs body on the plain path and, where the processor has it, the vector one.
template <typename F>
void OnBothPaths(const F& body) {
    VornSetRowsAvx2(false);
    body("plain");
    VornSetRowsAvx2(true);
    if (VornRowsUseAvx2()) body("avx2");
}

TEST(VornPlaneRowsTest, TriplesSplitIntoPlanes) {
    OnBothPaths([](const char* path) {
        SCOPED_TRACE(path);
        for (const u32 width : {1u, 15u, 16u, 37u}) {
            std::vector<u8> ycc(3 * width);
            for (u32 i = 0; i < ycc.size(); ++i) ycc[i] = u8(i);
            std::vector<u8> y(width + 1, 0xEE), cb(width + 1, 0xEE), cr(width + 1, 0xEE);
            VornSplitRow(ycc.data(), width, y.data(), cb.data(), cr.data());
            for (u32 x = 0; x < width; ++x) {
                ASSERT_EQ(u8(3 * x), y[x]) << width << " @" << x;
                ASSERT_EQ(u8(3 * x + 1), cb[x]) << width << " @" << x;
                ASSERT_EQ(u8(3 * x + 2), cr[x]) << width << " @" << x;
            }
            EXPECT_EQ(0xEE, y[width]);
            EXPECT_EQ(0xEE, cb[width]);
            EXPECT_EQ(0xEE, cr[width]);
        }
    });
}

TEST(VornPlaneRowsTest, TexelsGoIntoTheirTilesPairs) {
    // Seven texels: texel x is r = x, g = 16 + x, b = 32 + x, a = 48 + x.
    std::vector<u32> texels;
    for (u32 x = 0; x < 7; ++x) texels.push_back(x | (16 + x) << 8 | (32 + x) << 16 | (48 + x) << 24);
    std::vector<u8> tiles(2 * 64, 0xEE);
    VornTexelsToTiles(texels.data(), 7, tiles.data() + 8);  // the tiles' second row
    // Tile 0, row 1: alpha-red pairs at 8..15, green-blue pairs at 40..47.
    EXPECT_EQ((std::vector<u8>{48, 0, 49, 1, 50, 2, 51, 3}), std::vector<u8>(tiles.begin() + 8, tiles.begin() + 16));
    EXPECT_EQ((std::vector<u8>{16, 32, 17, 33, 18, 34, 19, 35}),
              std::vector<u8>(tiles.begin() + 40, tiles.begin() + 48));
    // Tile 1 holds texels 4..6; the fourth pair stays as it was.
    EXPECT_EQ((std::vector<u8>{52, 4, 53, 5, 54, 6, 0xEE, 0xEE}),
              std::vector<u8>(tiles.begin() + 72, tiles.begin() + 80));
    EXPECT_EQ((std::vector<u8>{20, 36, 21, 37, 22, 38, 0xEE, 0xEE}),
              std::vector<u8>(tiles.begin() + 104, tiles.begin() + 112));
    // Other rows are not touched.
    EXPECT_EQ(0xEE, tiles[0]);
    EXPECT_EQ(0xEE, tiles[16]);
    EXPECT_EQ(0xEE, tiles[64 + 16]);
}

// Every (Y, Cb, Cr): rows of 65,536 with Y fixed and odd-length tails; the
// tiles written beside the texels are those texels laid into tiles.
TEST(VornPlaneRowsTest, EveryColourIsTheOnePixelFormulas) {
    OnBothPaths([](const char* path) {
        SCOPED_TRACE(path);
        std::vector<u8> y(65536), cb(65536), cr(65536);
        std::vector<u32> texels(65536);
        std::vector<u8> tiles(65536 / 4 * 64), laid(65536 / 4 * 64);
        for (u32 i = 0; i < 65536; ++i) {
            cb[i] = u8(i >> 8);
            cr[i] = u8(i);
        }
        for (u32 luma = 0; luma < 256; ++luma) {
            std::fill(y.begin(), y.end(), u8(luma));
            const u32 width = 65536 - (luma % 7);
            VornRowToTexelsAndTiles(y.data(), cb.data(), cr.data(), width, texels.data(), tiles.data());
            VornTexelsToTiles(texels.data(), width, laid.data());
            if (tiles != laid) {
                ADD_FAILURE() << "Y " << luma << ": the tiles are not the texels'";
                return;
            }
            for (u32 i = 0; i < width; ++i) {
                const VornRGB c = VornYCbCrToRGB(u8(luma), cb[i], cr[i]);
                const u32 want = u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | 0xFF000000u;
                if (texels[i] != want) {
                    ADD_FAILURE() << "Y " << luma << " Cb " << int(cb[i]) << " Cr " << int(cr[i]) << ": " << std::hex
                                  << texels[i] << " against " << want;
                    return;
                }
            }
        }
    });
}

}  // namespace
