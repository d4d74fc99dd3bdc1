// The ROM font stand-in: its encoding, its metrics, glyph texels in the I4
// tile layout worked by hand, and the system panic.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os/OSFont.h"

namespace {

int gOSFontTestLanguage = 1;
int OSFontTestLanguage() { return gOSFontTestLanguage; }

class OSFontTest : public ::testing::Test {
protected:
    void TearDown() override {
        OSHostSetFontEncode(-1);
        OSHostSetFontLoadFails(0);
        OSHostSetFontLanguageSource(nullptr);
    }
};

TEST_F(OSFontTest, EncodingFollowsTheConsoleLanguageUnlessForced) {
    OSHostSetFontLanguageSource(nullptr);
    EXPECT_EQ(OS_FONT_ENCODE_ANSI, OSGetFontEncode());
    OSHostSetFontLanguageSource(&OSFontTestLanguage);
    struct Row {
        int language;
        s32 forced;
        u16 encode;
    };
    const Row rows[] = {
        {0, -1, OS_FONT_ENCODE_SJIS},  // Japanese
        {1, -1, OS_FONT_ENCODE_ANSI},  {2, -1, OS_FONT_ENCODE_ANSI}, {6, -1, OS_FONT_ENCODE_ANSI},
        {1, 1, OS_FONT_ENCODE_SJIS},   {0, 0, OS_FONT_ENCODE_ANSI},
    };
    for (const Row& row : rows) {
        gOSFontTestLanguage = row.language;
        OSHostSetFontEncode(row.forced);
        EXPECT_EQ(row.encode, OSGetFontEncode()) << row.language << " " << row.forced;
    }
}

TEST_F(OSFontTest, LoadFillsTheHeaderAndFailsUnderTheHook) {
    std::vector<unsigned char> image(OS_FONT_SIZE_ANSI), temp(OS_FONT_ROM_SIZE_ANSI);
    auto* header = reinterpret_cast<OSFontHeader*>(image.data());
    ASSERT_TRUE(OSLoadFont(header, temp.data()));
    EXPECT_EQ(OS_FONT_ENCODE_ANSI, header->fontType);
    EXPECT_EQ(16, header->cellWidth);
    EXPECT_EQ(24, header->cellHeight);
    EXPECT_EQ(24, header->leading);
    OSHostSetFontEncode(1);
    ASSERT_TRUE(OSLoadFont(header, temp.data()));
    EXPECT_EQ(OS_FONT_ENCODE_SJIS, header->fontType);
    OSHostSetFontLoadFails(1);
    EXPECT_FALSE(OSLoadFont(header, temp.data()));
}

TEST_F(OSFontTest, AdvancesAndStepsPerEncoding) {
    struct Row {
        s32 encode;
        const char* text;
        s32 advance;
        int step;
    };
    const Row rows[] = {
        {0, "A", 12, 1},
        {0, " ", 12, 1},
        {0, "\x96", 12, 1},       // the en dash
        {0, "\x82\xA0", 12, 1},   // ANSI: one byte whatever it is
        {0, "", 0, 0},            // the terminator is not stepped over
        {1, "A", 12, 1},
        {1, "\x82\xA0", 24, 2},   // a double-byte character
        {1, "\x93{", 24, 2},      // a trail byte in the ASCII range
        {1, "\x82", 12, 1},       // a lead byte before the terminator
        {1, "\xB1", 12, 1},       // a half-width katakana byte
    };
    for (const Row& row : rows) {
        OSHostSetFontEncode(row.encode);
        s32 width = -1;
        EXPECT_EQ(row.text + row.step, OSGetFontWidth(row.text, &width)) << row.encode << " " << row.text;
        EXPECT_EQ(row.advance, width) << row.encode << " " << row.text;
        unsigned char cell[192] = {};
        width = -1;
        EXPECT_EQ(row.text + row.step, OSGetFontTexel(row.text, cell, 0, 4, &width));
        EXPECT_EQ(row.advance, width);
    }
}

// The en dash is the 8 x 16 bitmap's row 8, columns 1-6; drawn 12 x 24 that
// is texels x 2-10 of rows 12 and 13. In 8 x 8 tiles of 4-bit texels, 16
// wide (two tiles a row, 32 bytes a tile, 4 bytes a tile row, the even texel
// in the high nibble): row 12 is tile row 1, line 4, so bytes 80-83 (tile 2)
// and 112-115 (tile 3); row 13 is line 5, bytes 84-87 and 116-119.
TEST_F(OSFontTest, TheEnDashLandsInTheTiledLayoutAsWorkedByHand) {
    unsigned char cell[192] = {};
    s32 width = 0;
    OSGetFontTexel("\x96", cell, 0, 4, &width);
    unsigned char expected[192] = {};
    for (int line : {80, 84}) {
        expected[line + 1] = 0xFF;
        expected[line + 2] = 0xFF;
        expected[line + 3] = 0xFF;
        expected[line + 32] = 0xFF;
        expected[line + 33] = 0xF0;
    }
    for (int i = 0; i < 192; ++i) EXPECT_EQ(expected[i], cell[i]) << "byte " << i;
}

// Texels already set stay set, and the cell starts at pos: the dash again,
// 12 texels to the right in a 32-wide image (four tiles a row).
TEST_F(OSFontTest, DrawingAddsToTheImageAtTheGivenColumn) {
    std::vector<unsigned char> image(32 * 24 / 2, 0);
    image[0] = 0xA0;
    s32 width = 0;
    OSGetFontTexel("\x96", image.data(), 12, 8, &width);
    EXPECT_EQ(0xA0, image[0]);
    // Row 12: texels 14-22. Tile row 1 starts at byte 4 * 32; line 4 adds 16.
    const int base = 4 * 32 + 16;
    EXPECT_EQ(0x00, image[base + 32 + 2]);   // tile 1: texels 12-13 stay empty
    EXPECT_EQ(0xFF, image[base + 32 + 3]);   // texels 14-15
    EXPECT_EQ(0xFF, image[base + 64 + 0]);   // tile 2: texels 16-17
    EXPECT_EQ(0xFF, image[base + 64 + 2]);   // texels 20-21
    EXPECT_EQ(0xF0, image[base + 64 + 3]);   // texel 22 only
}

TEST_F(OSFontTest, CharactersWithoutAGlyphDrawABox) {
    struct Row {
        s32 encode;
        const char* text;
        int left, right, top, bottom;
    };
    const Row rows[] = {
        {0, "\x80", 1, 10, 4, 19},
        {1, "\x83" "A", 1, 14, 2, 21},  // a double-byte character: a wider box
    };
    for (const Row& row : rows) {
        OSHostSetFontEncode(row.encode);
        unsigned char cell[192] = {};
        s32 width = 0;
        OSGetFontTexel(row.text, cell, 0, 4, &width);
        auto texel = [&](int x, int y) {
            const unsigned char b = cell[((y / 8) * 2 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            return (x & 1) ? (b & 15) : (b >> 4);
        };
        int set = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool edge = (x == row.left || x == row.right) && y >= row.top && y <= row.bottom;
                const bool lid = (y == row.top || y == row.bottom) && x >= row.left && x <= row.right;
                EXPECT_EQ(edge || lid ? 15 : 0, texel(x, y)) << row.encode << " at " << x << "," << y;
                set += texel(x, y) != 0;
            }
        }
        EXPECT_EQ(2 * (row.right - row.left + 1) + 2 * (row.bottom - row.top - 1), set);
    }
}

TEST(OSFontDeathTest, PanicPrintsSourceAndTextAndExits226) {
    EXPECT_EXIT(OSPanic("RomFont", 12, "ROM font is available in boot ROM ver %s or later.", "0.8"),
                ::testing::ExitedWithCode(226), "^RomFont: ROM font is available in boot ROM ver 0.8 or later.\n$");
}

}  // namespace
