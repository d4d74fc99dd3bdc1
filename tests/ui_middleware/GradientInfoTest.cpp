// Gradient descriptions: suggested sizes worked out by hand, the argument
// rules of GetData, the pixel layouts it hands on (tiled RGBA8 as bytes), and
// the conversions to and from the core's descriptor.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/swf/FI.h"
#include "ui_middleware/GradientInfo.h"
#include "ui_middleware/SIHelper.h"

namespace {

struct GradientStop {
    std::uint8_t ratio;
    std::uint8_t rgba[4];
};

// Fills one entry per listed stop and leaves the entries after them at the zeros a new
// GradientInfo starts with. The stop arrays hold 16 entries and nothing here checks the size, so a
// table row must not list more than that.
vesk::GradientInfo GradientOf(std::uint32_t mode, std::vector<GradientStop> stops) {
    vesk::GradientInfo info;
    info.mode = mode;
    info.stopCount = std::uint8_t(stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
        info.ratio[i] = stops[i].ratio;
        std::memcpy(info.colour[i], stops[i].rgba, 4);
    }
    return info;
}

const GradientStop kGradientBlack0 = {0, {0, 0, 0, 255}};
const GradientStop kGradientWhite255 = {255, {255, 255, 255, 255}};

// Each row gives the stops and the size worked out by hand. What counts is the steepest channel
// change per unit of ratio and the finest step between two stops.
TEST(GradientInfoTest, SuggestedSizes) {
    struct Case {
        const char* name;
        vesk::GradientInfo info;
        unsigned long width, height;
    };
    // Mode 0 rows expect a height of 1, mode 1 and 2 rows a square. For the same stops the
    // square's side is twice the linear width (32 becomes 64, 16 becomes 32), until the limit: a
    // step of 1 asks for 2048 / 1 and both shapes stop at 1024.
    const Case cases[] = {
        // Steepness 1: 2048 / 255 = 8, raised to 2 x 16.
        {"black to white", GradientOf(0, {kGradientBlack0, kGradientWhite255}), 32, 1},
        {"black to white, radial", GradientOf(1, {kGradientBlack0, kGradientWhite255}), 64, 64},
        {"flat: count x 8", GradientOf(0, {{0, {9, 9, 9, 9}}, {255, {9, 9, 9, 9}}}), 16, 1},
        {"flat, radial", GradientOf(1, {{0, {9, 9, 9, 9}}, {255, {9, 9, 9, 9}}}), 32, 32},
        {"step of 1 asks 2048", GradientOf(0, {{0, {0, 0, 0, 0}}, {1, {200, 0, 0, 0}}}), 1024, 1},
        {"step of 1, radial", GradientOf(2, {{0, {0, 0, 0, 0}}, {1, {200, 0, 0, 0}}}), 1024, 1024},
        // Steepest step 255 / 8 (alpha), finest step 8: 2048 / 8 = 256.
        {"steep inner step",
         GradientOf(0, {{0, {0, 0, 0, 0}}, {128, {64, 0, 0, 0}}, {136, {64, 0, 0, 255}}}), 256, 1},
        // Empty steps take no part, however far their colours jump.
        {"empty steps", GradientOf(0, {{0, {0, 0, 0, 0}}, {0, {255, 0, 0, 0}}, {255, {255, 0, 0, 0}},
                                       {255, {0, 0, 0, 0}}}), 32, 1},
        // A falling channel is as steep as a rising one: |-255| / 255.
        {"falling", GradientOf(0, {{0, {0, 255, 0, 0}}, {255, {0, 0, 0, 0}}}), 32, 1},
    };
    for (const Case& c : cases) {
        // Zeroed for each row, so an output that was never written shows up as 0, which no row
        // expects.
        unsigned long width = 0, height = 0;
        c.info.GetSuggestedSize(width, height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

// Each refused row breaks one rule and keeps the others: sides are powers of two up to 4096, the
// width is at least 2, and a height of 1 is for linear gradients only. The accepted rows at the
// end sit on those limits, so a check that is too strict fails as well.
TEST(GradientInfoTest, GetDataRefusesBadArguments) {
    const vesk::GradientInfo linear = GradientOf(0, {kGradientBlack0, kGradientWhite255});
    const vesk::GradientInfo radial = GradientOf(1, {kGradientBlack0, kGradientWhite255});
    // Room for 4096 x 4 pixels, 65536 bytes. The widest accepted row is 4096 x 1, and in a tiled
    // layout even a single row takes whole 4 x 4 tiles: 1024 tiles of 64 bytes.
    std::vector<unsigned char> buffer(4096 * 4 * 4, 0);
    struct Case {
        const char* name;
        const vesk::GradientInfo* info;
        unsigned char* buffer;
        std::uint32_t width, height;
        // Kept as an int and cast at the call, so that the table can also hold 3, which GetData
        // must refuse.
        int format;
        int result;
    };
    unsigned char* b = buffer.data();
    const Case cases[] = {
        {"width 48", &linear, b, 48, 1, 0, -12},
        {"width 1", &linear, b, 1, 1, 0, -12},
        {"radial height 1", &radial, b, 64, 1, 0, -12},
        {"width 8192", &linear, b, 8192, 1, 0, -12},
        {"height 8192", &linear, b, 2, 8192, 0, -12},
        {"height 3", &linear, b, 4, 3, 0, -12},
        {"format 3", &linear, b, 8, 1, 3, -12},
        {"no buffer", &linear, nullptr, 8, 1, 0, -12},
        {"width 2", &linear, b, 2, 1, 0, 0},
        {"linear height 1", &linear, b, 4096, 1, 2, 0},
        {"radial 2 x 2", &radial, b, 2, 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info->GetData(c.buffer, c.width, c.height, vesk::Texture::ColorFormat(c.format)), c.result)
            << c.name;
    }
}

TEST(GradientInfoTest, GetDataWithoutStopsFails) {
    // The core writes nothing then: the storage would keep what it held.
    std::vector<unsigned char> buffer(8 * 4, 0xEE);
    // Size, format and buffer are all acceptable here, so -1 can only come from the stop count of
    // 0. It differs from the -12 of a refused argument.
    EXPECT_EQ(vesk::GradientInfo().GetData(buffer.data(), 8, 1, vesk::Texture::kRGBA8), -1);
}

// Red 0 -> 255, green 255 -> 0, blue 16, alpha 255 -> 127 over 8 pixels:
// pixel x samples ratio x x 255 / 7, rounded.
vesk::GradientInfo GradientRamp() {
    // Worked for pixel 1: the ratio is 36.43, so red is 36, green 255 - 36.43 = 219, and alpha 255
    // - 128 / 7 = 237.
    return GradientOf(0, {{0, {0, 255, 16, 255}}, {255, {255, 0, 16, 127}}});
}

TEST(GradientInfoTest, TiledLayoutReadsBackByHand) {
    // 4 x 4 tiles of 64 bytes: the A, R pairs of the tile's 16 pixels, then
    // their G, B pairs. One row of 8: two tiles whose rows 1 to 3 stay as they were.
    std::vector<unsigned char> tiled(128, 0xEE);
    ASSERT_EQ(GradientRamp().GetData(tiled.data(), 8, 1, vesk::Texture::kRGBA8Tiled), 0);
    // Pairs run from left to right, alpha first: pixel 0 is 255, 0 and pixel 1 is 237, 36. The
    // second tile goes on with pixel 4.
    const std::vector<unsigned char> ar0 = {255, 0, 237, 36, 218, 73, 200, 109};
    const std::vector<unsigned char> gb0 = {255, 16, 219, 16, 182, 16, 146, 16};
    const std::vector<unsigned char> ar1 = {182, 146, 164, 182, 145, 219, 127, 255};
    const std::vector<unsigned char> gb1 = {109, 16, 73, 16, 36, 16, 0, 16};
    // Eight bytes are one tile row of four pairs. Offsets 0 and 64 start the A, R halves of the
    // two tiles, 32 and 96 their G, B halves.
    auto at = [&](int from) { return std::vector<unsigned char>(tiled.begin() + from, tiled.begin() + from + 8); };
    EXPECT_EQ(at(0), ar0);
    EXPECT_EQ(at(32), gb0);
    EXPECT_EQ(at(64), ar1);
    EXPECT_EQ(at(96), gb1);
    for (int tile = 0; tile < 2; ++tile) {
        // Bytes 8 to 31 of each 32-byte half belong to rows 1 to 3. They must still hold the 0xEE
        // fill, since the image has one row only.
        for (int i = 8; i < 32; ++i) {
            EXPECT_EQ(tiled[tile * 64 + i], 0xEE) << tile << " " << i;
            EXPECT_EQ(tiled[tile * 64 + 32 + i], 0xEE) << tile << " " << i;
        }
    }
}

// Pixel 1 is compared because its four channels all differ (36, 219, 16, 237), so any swap shows.
// Pixel 0 would not do: its green and alpha are both 255.
TEST(GradientInfoTest, RowLayoutsCarryTheirChannelOrder) {
    struct Case {
        vesk::Texture::ColorFormat format;
        std::vector<unsigned char> pixel1;
    };
    const Case cases[] = {
        {vesk::Texture::kRGBA8, {36, 219, 16, 237}},
        {vesk::Texture::kARGB8, {237, 36, 219, 16}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rows(8 * 2 * 4, 0xEE);
        ASSERT_EQ(GradientRamp().GetData(rows.data(), 8, 2, c.format), 0);
        for (int row = 0; row < 2; ++row) {
            // Byte offset of pixel 1 in each row: 4, then 36. A linear gradient changes along x
            // only, so both rows must give the same bytes.
            const int at = (row * 8 + 1) * 4;
            EXPECT_EQ(std::vector<unsigned char>(rows.begin() + at, rows.begin() + at + 4), c.pixel1)
                << c.format << " row " << row;
        }
    }
}

TEST(GradientInfoTest, ConversionsCopyAtMostSixteenStops) {
    FI_GradientDescriptor d{};
    for (int i = 0; i < 16; ++i) {
        d.ratios[i] = std::uint8_t(i * 10);
        // Every colour byte is different, 0 to 63, so a misplaced stop or channel is caught. Stop
        // 15 ends in 15 x 4 + 3 = 63.
        for (int c = 0; c < 4; ++c) d.colors[i][c] = std::uint8_t(i * 4 + c);
    }
    d.count = 20;
    d.mode = 2;
    vesk::GradientInfo info;
    vesk::SIHelper::ConvertFI_GradientDescriptorToVeskGradientInfo(d, info);
    EXPECT_EQ(info.stopCount, 16);
    EXPECT_EQ(info.mode, 2u);
    EXPECT_EQ(info.ratio[15], 150);
    EXPECT_EQ(info.colour[15][3], 63);

    // The first conversion left 16 here. Going past the limit again makes the way back do its own
    // clamping.
    info.stopCount = 20;
    FI_GradientDescriptor back{};
    vesk::SIHelper::ConvertVeskGradientInfoToFI_GradientDescriptor(info, back);
    EXPECT_EQ(back.count, 16);
    EXPECT_EQ(std::memcmp(back.ratios, d.ratios, 16), 0);
    EXPECT_EQ(std::memcmp(back.colors, d.colors, 64), 0);
    EXPECT_EQ(back.mode, 2);
}

TEST(GradientInfoTest, ConversionsCopyOnlyTheCountAndKnownModes) {
    // Stops past the count are left alone; mode 5 leaves the target's mode.
    FI_GradientDescriptor d{};
    d.count = 1;
    d.ratios[0] = 7;
    // Lies past the count of 1. It must not replace the 99 put into the target below.
    d.ratios[1] = 8;
    d.mode = 5;
    vesk::GradientInfo info;
    info.mode = 1;
    info.ratio[1] = 99;
    vesk::SIHelper::ConvertFI_GradientDescriptorToVeskGradientInfo(d, info);
    EXPECT_EQ(info.stopCount, 1);
    EXPECT_EQ(info.ratio[0], 7);
    EXPECT_EQ(info.ratio[1], 99);
    EXPECT_EQ(info.mode, 1u);

    info.mode = 5;
    FI_GradientDescriptor back{};
    back.mode = 2;
    vesk::SIHelper::ConvertVeskGradientInfoToFI_GradientDescriptor(info, back);
    EXPECT_EQ(back.mode, 2);
    // Mode 0 is a known mode, not a sign for unset, so it has to overwrite the 2 that mode 5 left
    // in place.
    info.mode = 0;
    vesk::SIHelper::ConvertVeskGradientInfoToFI_GradientDescriptor(info, back);
    EXPECT_EQ(back.mode, 0);
}

}  // namespace
