#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/debug/DebugFontData.h"
#include "tools/fontbuild/DebugFontBmp.h"
#include "tools/fontbuild/DebugFontSource.h"

namespace {

std::string ReadSource() {
    std::ifstream in(HALC_SOURCE_DIR "/engine/debug/debugfont.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Byte of glyph c in its row `row` (0 = top) of the compiled-in BMP.
unsigned char Stored(int c, int row) { return DebugFontData::fontData[62 + (15 - row) * 256 + c]; }

std::string Rows(int rows, const char* row) {
    std::string out;
    for (int i = 0; i < rows; ++i) out += std::string(row) + "\n";
    return out;
}

}  // namespace

TEST(DebugFontSourceTest, TheRepositoryFontHasEveryCode) {
    const std::string text = ReadSource();
    ASSERT_FALSE(text.empty());
    DebugFontSource font;
    std::string error;
    ASSERT_TRUE(font.Parse(text, error)) << error;
    for (int c = 0; c < 256; ++c) EXPECT_TRUE(font.Has(c)) << c;
    // Every code but the two spaces (32 and the no-break space 160) draws something.
    for (int c = 0; c < 256; ++c) {
        if (c == 32 || c == 160) continue;
        const DebugFontSource::Glyph& g = font.GetGlyph(c);
        bool any = false;
        for (auto row : g) any = any || row != 0;
        EXPECT_TRUE(any) << c;
    }
}

TEST(DebugFontSourceTest, MalformedSourcesAreRefusedWithTheirLine) {
    const std::string good = Rows(16, "..#.....");
    struct Case {
        std::string text;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"; a comment\n\nglyph 0x41 A\n" + good, ""},
        {"glyph 0x41\r\n" + Rows(16, "........\r"), ""},
        {"glyph 0x41\n" + Rows(15, "........"), "line 17: glyph 65 has fewer than 16 rows"},
        {"glyph 0x41\n" + Rows(3, "........") + ".......\n" + Rows(12, "........"), "line 5: a row must be exactly 8 characters"},
        {"glyph 0x41\n" + Rows(3, "........") + ".........\n" + Rows(12, "........"), "line 5: a row must be exactly 8 characters"},
        {"glyph 0x41\n" + Rows(2, "........") + "...X....\n" + Rows(13, "........"), "line 4: only '#' and '.' may draw a glyph"},
        {"glyph 0x41\n" + good + "glyph 0x41\n" + good, "line 18: glyph 65 given twice"},
        {"glyph 0x4\n" + good, "line 1: expected \"glyph 0xNN\""},
        {"glyph 0x4G\n" + good, "line 1: expected \"glyph 0xNN\""},
        {"glyph 0x412\n" + good, "line 1: expected \"glyph 0xNN\""},
        {"glyph 0x41\n" + good + "#.......\n", "line 18: expected \"glyph 0xNN\""},
        {"glyph 0x41\n" + Rows(8, "........") + "\n" + Rows(7, "........"), "line 10: a row must be exactly 8 characters"},
    };
    for (const Case& c : cases) {
        DebugFontSource font;
        std::string error;
        const bool ok = font.Parse(c.text, error);
        EXPECT_EQ(std::strlen(c.error) == 0, ok) << c.text;
        if (!ok) {
            EXPECT_EQ(c.error, error);
            EXPECT_FALSE(font.Has(0x41));  // a failed parse keeps nothing
        }
    }
}

TEST(DebugFontSourceTest, RowsBecomeMasksWithTheLeftPixelInBit7) {
    DebugFontSource font;
    std::string error;
    ASSERT_TRUE(font.Parse("glyph 0xC8\n#......#\n.#.#.#.#\n" + Rows(14, "........"), error)) << error;
    EXPECT_EQ(0x81, font.GetGlyph(200)[0]);
    EXPECT_EQ(0x55, font.GetGlyph(200)[1]);
    EXPECT_EQ(0x00, font.GetGlyph(200)[2]);
    EXPECT_EQ(0x00, font.GetGlyph(199)[0]);  // not given: blank
    EXPECT_EQ(0x00, font.GetGlyph(-1)[0]);
    EXPECT_EQ(0x00, font.GetGlyph(256)[0]);
}

TEST(DebugFontDataTest, HeadersAreA2048By16OneBitBmp) {
    const unsigned char expected[62] = {
        'B', 'M', 0x40, 0x10, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // file size 4,160, pixels at 62
        40, 0, 0, 0, 0x00, 0x08, 0, 0, 16, 0, 0, 0,            // 40-byte header, 2,048 x 16
        1, 0, 1, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0,              // 1 plane, 1 bit, no compression, 4,096 bytes
        0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // 2,834 px/m, two colours
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,                       // white, black
    };
    EXPECT_EQ(0, std::memcmp(expected, DebugFontData::fontData, sizeof expected));
}

TEST(DebugFontDataTest, CompiledBytesMatchTheSource) {
    DebugFontSource font;
    std::string error;
    ASSERT_TRUE(font.Parse(ReadSource(), error)) << error;
    const std::vector<std::uint8_t> bmp = DebugFontBmp::Write(font);
    ASSERT_EQ(size_t(DebugFontData::kFontDataSize), bmp.size());
    EXPECT_EQ(0, std::memcmp(bmp.data(), DebugFontData::fontData, bmp.size()));
}

TEST(DebugFontDataTest, GlyphBytesWorkedOutByHand) {
    // A 0 bit is a glyph pixel: an empty row is 0xFF.
    struct Case {
        int character;
        unsigned char rows[16];  // top to bottom
    };
    const Case cases[] = {
        {' ', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Column 3, rows 3 to 14.
        {'|', {0xFF, 0xFF, 0xFF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xFF}},
        // Apex, sides, crossbar in row 8, legs down to the baseline (row 12).
        {'A', {0xFF, 0xFF, 0xFF, 0xEF, 0xD7, 0xBB, 0x7D, 0x7D, 0x01, 0x7D, 0x7D, 0x7D, 0x7D, 0xFF, 0xFF, 0xFF}},
        // Descender: rows 13 to 15.
        {'g', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x81, 0xFD, 0xFD, 0x83}},
        // Code 200, beyond ASCII: the grave accent in rows 0 and 1 over an E.
        {200, {0xDF, 0xEF, 0xFF, 0x01, 0x7F, 0x7F, 0x7F, 0x03, 0x7F, 0x7F, 0x7F, 0x7F, 0x01, 0xFF, 0xFF, 0xFF}},
        // Control code 0: a box (rows 1 to 14, columns 0 and 6) holding two
        // 3 x 5 zeros in columns 2 to 4, rows 3 to 7 and 9 to 13.
        {0, {0xFF, 0x01, 0x7D, 0x45, 0x55, 0x55, 0x55, 0x45, 0x7D, 0x45, 0x55, 0x55, 0x55, 0x45, 0x01, 0xFF}},
        // Windows-1252 0xE9, e acute: the accent in rows 3 and 4 over the small e.
        {0xE9, {0xFF, 0xFF, 0xFF, 0xF7, 0xEF, 0xFF, 0x83, 0x7D, 0x7D, 0x01, 0x7F, 0x7F, 0x83, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        for (int row = 0; row < 16; ++row) EXPECT_EQ(c.rows[row], Stored(c.character, row)) << c.character << " row " << row;
    }
}

TEST(DebugFontDataTest, CharacterDataIs255ForGlyphPixels) {
    unsigned char glyph[128];
    DebugFontData::GetCharacterData('A', glyph);
    const unsigned char crossbar[8] = {255, 255, 255, 255, 255, 255, 255, 0};
    EXPECT_EQ(0, std::memcmp(crossbar, glyph + 8 * 8, 8));
    const unsigned char apex[8] = {0, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(apex, glyph + 3 * 8, 8));
    // Codes outside the font give an empty cell, not bytes from beside it.
    for (int outside : {-1, 256, -100000, 100000}) {
        std::memset(glyph, 0xAA, sizeof glyph);
        DebugFontData::GetCharacterData(outside, glyph);
        for (unsigned char b : glyph) ASSERT_EQ(0, b) << outside;
    }
}

TEST(DebugFontDataTest, GlyphImagePlacesCharacterCInRowCDiv32) {
    std::vector<unsigned char> pixels(256 * 128 * 4, 0x55);
    DebugFontData::CreateFontImage32Bit(pixels.data());
    auto at = [&](unsigned x, unsigned y) { return pixels.data() + y * 1024 + x * 4; };
    // 'A' (65) is glyph row 2, column 1: cell (8, 32). Its apex is (3, 3) in the cell.
    const unsigned char white[4] = {255, 255, 255, 255}, clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(white, at(8 + 3, 32 + 3), 4));
    EXPECT_EQ(0, std::memcmp(clear, at(8 + 2, 32 + 3), 4));
    // The crossbar of row 8 runs over columns 0 to 6 of the cell.
    for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(0, std::memcmp(x < 7 ? white : clear, at(8 + x, 32 + 8), 4)) << x;
    // Every byte is written: no 0x55 left.
    for (unsigned char b : pixels) ASSERT_TRUE(b == 0 || b == 255);
}
