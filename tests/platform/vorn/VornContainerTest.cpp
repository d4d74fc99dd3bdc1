// The ".vrn" container: a header worked out by hand, the reader's refusals,
// the writer's layout, key search and the colour of the planes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"

namespace {

// Two 16 x 16 frames at 25/1, one key, no sound: frame 0 starts at 52
// (32 header + 2 x 8 index + 1 x 4 keys), 3 and 5 bytes of picture.
const std::vector<u8> kTwoFrames = {
    'V', 'R', 'N', '1', 16, 0, 16, 0,     // magic, width, height
    2, 0, 0, 0, 25, 0, 0, 0,              // frames, rate
    1, 0, 0, 0, 1, 0, 0, 0,               // divisor, keys
    0, 0, 0, 0, 0, 0, 0, 0,               // audio frames, audio offset
    52, 0, 0, 0, 3, 0, 0, 0,              // frame 0: offset 52, size 3
    55, 0, 0, 0, 5, 0, 0, 0,              // frame 1: offset 55, size 5
    0, 0, 0, 0,                           // key 0
    1, 2, 3, 4, 5, 6, 7, 8};              // data

TEST(VornContainerTest, ReadsAHeaderWorkedOutByHand) {
    VornContainer c;
    std::string why;
    ASSERT_TRUE(VornParse(kTwoFrames.data(), u32(kTwoFrames.size()), kTwoFrames.size(), c, why)) << why;
    EXPECT_EQ(16u, c.width);
    EXPECT_EQ(16u, c.height);
    EXPECT_EQ(2u, c.frames);
    EXPECT_EQ(25u, c.rate);
    EXPECT_EQ(1u, c.divisor);
    EXPECT_EQ(0u, c.audioFrames);
    ASSERT_EQ(2u, c.index.size());
    EXPECT_EQ(52u, c.index[0].offset);
    EXPECT_EQ(3u, c.index[0].size);
    EXPECT_EQ(55u, c.index[1].offset);
    EXPECT_EQ(5u, c.index[1].size);
    EXPECT_EQ(std::vector<u32>{0}, c.keys);
}

TEST(VornContainerTest, WriterLaysOutTheSameBytes) {
    std::vector<u8> out;
    std::string why;
    ASSERT_TRUE(VornWrite(16, 16, 25, 1, 10, {{1, 2, 3}, {4, 5, 6, 7, 8}}, {}, out, why)) << why;
    EXPECT_EQ(kTwoFrames, out);
}

TEST(VornContainerTest, WriterPutsTheSoundLastAndAKeyEveryK) {
    std::vector<u8> out;
    std::string why;
    std::vector<std::vector<u8>> pictures(5, std::vector<u8>{9});
    ASSERT_TRUE(VornWrite(8, 8, 30000, 1001, 2, pictures, {0x0102, -2, 3, 4}, out, why)) << why;
    VornContainer c;
    ASSERT_TRUE(VornParse(out.data(), u32(out.size()), out.size(), c, why)) << why;
    EXPECT_EQ((std::vector<u32>{0, 2, 4}), c.keys);
    EXPECT_EQ(2u, c.audioFrames);
    // 32 + 5 x 8 + 3 x 4 = 84, five 1-byte pictures, then the sound.
    EXPECT_EQ(89u, c.audioOffset);
    const std::vector<u8> sound(out.begin() + 89, out.end());
    EXPECT_EQ((std::vector<u8>{0x02, 0x01, 0xFE, 0xFF, 3, 0, 4, 0}), sound);
}

struct VornBadCase {
    const char* name;
    size_t at;        // byte to change (or size to cut to, for cuts)
    std::vector<u8> bytes;
    bool cut;
};

TEST(VornContainerTest, RefusesBadFiles) {
    const VornBadCase cases[] = {
        {"magic", 3, {'2'}, false},
        {"zero width", 4, {0, 0}, false},
        {"zero height", 6, {0, 0}, false},
        {"zero frames", 8, {0, 0, 0, 0}, false},
        {"zero rate", 12, {0, 0, 0, 0}, false},
        {"zero divisor", 16, {0, 0, 0, 0}, false},
        {"zero keys", 20, {0, 0, 0, 0}, false},
        {"width 1025", 4, {0x01, 0x04}, false},
        {"height 1025", 6, {0x01, 0x04}, false},
        {"first key not 0", 48, {1, 0, 0, 0}, false},
        {"key past the frames", 20, {2, 0, 0, 0}, false},
        {"frame past the end", 44, {6, 0, 0, 0}, false},
        {"frame offset past the end", 40, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"frame of no bytes", 36, {0, 0, 0, 0}, false},
        {"sound past the end", 24, {0, 1, 0, 0}, false},
        {"sound offset wraps", 24, {0x40, 0, 0, 0}, false},
        {"huge frame count", 8, {0xFF, 0xFF, 0xFF, 0x0F}, false},
        {"a frame in 136 years (25 / 0xFFFFFFFF)", 16, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"under one frame a second (25 / 26)", 16, {26, 0, 0, 0}, false},
        {"61 frames a second", 12, {61, 0, 0, 0}, false},
        {"0xFFFFFFFF frames a second", 12, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"cut in the header", 20, {}, true},
        {"cut in the tables", 50, {}, true},
        {"cut in the data", 59, {}, true},
    };
    for (const VornBadCase& bad : cases) {
        std::vector<u8> file = kTwoFrames;
        if (bad.cut) {
            file.resize(bad.at);
        } else {
            std::memcpy(file.data() + bad.at, bad.bytes.data(), bad.bytes.size());
        }
        if (std::string(bad.name) == "sound offset wraps") {
            const u8 offset[] = {0xFF, 0xFF, 0xFF, 0xFF};
            std::memcpy(file.data() + 28, offset, 4);
        }
        VornContainer c;
        std::string why;
        EXPECT_FALSE(VornParse(file.data(), u32(file.size()), file.size(), c, why)) << bad.name;
        EXPECT_FALSE(why.empty()) << bad.name;
    }
}

// From one frame a second to the TV's sixty, whatever the two numbers.
TEST(VornContainerTest, FrameRatesFromOneToSixtyASecondAreRead) {
    const u32 rows[][2] = {{1, 1}, {25, 25}, {60, 1}, {30000, 1001}, {60000, 1001},
                           {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0x04444445}};
    for (const auto& row : rows) {
        std::vector<u8> file = kTwoFrames;
        for (int i = 0; i < 4; ++i) {
            file[12 + i] = u8(row[0] >> (8 * i));
            file[16 + i] = u8(row[1] >> (8 * i));
        }
        VornContainer c;
        std::string why;
        EXPECT_TRUE(VornParse(file.data(), u32(file.size()), file.size(), c, why)) << row[0] << "/" << row[1] << ": " << why;
        std::vector<u8> out;
        EXPECT_TRUE(VornWrite(8, 8, row[0], row[1], 1, {{1}}, {}, out, why)) << row[0] << "/" << row[1];
    }
    std::vector<u8> out;
    std::string why;
    EXPECT_FALSE(VornWrite(8, 8, 61, 1, 1, {{1}}, {}, out, why));
    EXPECT_FALSE(VornWrite(8, 8, 1, 2, 1, {{1}}, {}, out, why));
}

TEST(VornContainerTest, TwoKeysOutOfOrderAreRefused) {
    std::vector<u8> out;
    std::string why;
    std::vector<std::vector<u8>> pictures(3, std::vector<u8>{9});
    ASSERT_TRUE(VornWrite(8, 8, 25, 1, 2, pictures, {}, out, why));
    // Keys 0, 2 at 56 and 60: 2 becomes 0, not ascending.
    out[60] = 0;
    VornContainer c;
    EXPECT_FALSE(VornParse(out.data(), u32(out.size()), out.size(), c, why));
}

TEST(VornContainerTest, LastKeyAtOrBefore) {
    const std::vector<u32> keys = {0, 10, 20, 30, 40};
    const u32 rows[][2] = {{0, 0}, {9, 0}, {10, 10}, {24, 20}, {25, 20}, {49, 40}, {1000, 40}};
    for (const auto& row : rows) EXPECT_EQ(row[1], VornLastKeyAtOrBefore(keys, row[0])) << row[0];
}

TEST(VornJpegTest, PlanesToColourWorkedOutByHand) {
    struct Row {
        u8 y, cb, cr, r, g, b;
    };
    const Row rows[] = {
        {76, 85, 255, 254, 0, 0},      // pure red's YCbCr, one short of 255 after rounding
        {128, 128, 128, 128, 128, 128},  // grey: no chroma
        {0, 128, 128, 0, 0, 0},
        {255, 128, 128, 255, 255, 255},
        {150, 44, 21, 0, 255, 1},      // 150 - 0.344 x -84 - 0.714 x -107 = 255.3 limited; B 150 - 148.8
        {29, 255, 107, 0, 0, 254},     // B = 29 + 1.772 x 127 = 254.04; G = 29 - 43.7 + 15.0 = 0.3
    };
    for (const Row& row : rows) {
        const VornRGB c = VornYCbCrToRGB(row.y, row.cb, row.cr);
        EXPECT_EQ(row.r, c.r) << int(row.y) << " " << int(row.cb) << " " << int(row.cr);
        EXPECT_EQ(row.g, c.g) << int(row.y) << " " << int(row.cb) << " " << int(row.cr);
        EXPECT_EQ(row.b, c.b) << int(row.y) << " " << int(row.cb) << " " << int(row.cr);
    }
}

TEST(VornJpegTest, DecodesOurPictureIntoPlanesOfItsSize) {
    // A flat colour survives JPEG within a step or two.
    std::vector<u8> rgb(24 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    std::vector<u8> jpeg;
    ASSERT_TRUE(VornJpegEncode(rgb.data(), 24, 16, 85, jpeg));
    std::vector<u8> y(32 * 16), cb(32 * 16), cr(32 * 16);
    ASSERT_TRUE(VornJpegDecode(jpeg.data(), u32(jpeg.size()), 24, 16, y.data(), cb.data(), cr.data(), 32));
    const VornRGB c = VornYCbCrToRGB(y[5 * 32 + 7], cb[5 * 32 + 7], cr[5 * 32 + 7]);
    EXPECT_NEAR(200, c.r, 3);
    EXPECT_NEAR(40, c.g, 3);
    EXPECT_NEAR(90, c.b, 3);
    // Another size, a cut picture and bytes that are no picture are refused.
    EXPECT_FALSE(VornJpegDecode(jpeg.data(), u32(jpeg.size()), 16, 16, y.data(), cb.data(), cr.data(), 32));
    EXPECT_FALSE(VornJpegDecode(jpeg.data(), 20, 24, 16, y.data(), cb.data(), cr.data(), 32));
    const u8 junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(VornJpegDecode(junk, 4, 24, 16, y.data(), cb.data(), cr.data(), 32));
}

TEST(VornJpegTest, DecodesAPictureOfAnySizeUpToTheLimitIntoRgbRows) {
    // Left half red, right half blue, 16 x 8: each half keeps its colour
    // away from the edge between them.
    std::vector<u8> rgb(16 * 8 * 3);
    for (u32 i = 0; i < 16 * 8; ++i) {
        const bool left = i % 16 < 8;
        rgb[i * 3] = left ? 220 : 10;
        rgb[i * 3 + 1] = 20;
        rgb[i * 3 + 2] = left ? 30 : 230;
    }
    std::vector<u8> jpeg;
    ASSERT_TRUE(VornJpegEncode(rgb.data(), 16, 8, 95, jpeg));
    std::vector<u8> out;
    u32 w = 0, h = 0;
    bool oom = true;
    ASSERT_TRUE(VornJpegDecodeRGB(jpeg.data(), u32(jpeg.size()), 16, out, w, h, oom));
    EXPECT_FALSE(oom);
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 8u);
    ASSERT_EQ(out.size(), 16u * 8 * 3);
    const u8* leftPixel = &out[(3 * 16 + 2) * 3];
    const u8* rightPixel = &out[(3 * 16 + 13) * 3];
    EXPECT_NEAR(leftPixel[0], 220, 6);
    EXPECT_NEAR(leftPixel[2], 30, 6);
    EXPECT_NEAR(rightPixel[0], 10, 6);
    EXPECT_NEAR(rightPixel[2], 230, 6);
    // A side above the limit, a cut header and bytes that are no picture
    // are refused, none for want of memory.
    EXPECT_FALSE(VornJpegDecodeRGB(jpeg.data(), u32(jpeg.size()), 15, out, w, h, oom));
    EXPECT_FALSE(oom);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(VornJpegDecodeRGB(jpeg.data(), 20, 16, out, w, h, oom));
    const u8 junk[] = {0xFF, 0xD8, 0x12, 0x34, 0x56};
    EXPECT_FALSE(VornJpegDecodeRGB(junk, sizeof junk, 16, out, w, h, oom));
    EXPECT_FALSE(VornJpegDecodeRGB(nullptr, 0, 16, out, w, h, oom));
    EXPECT_FALSE(oom);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

}  // namespace
