// The ROM font's line layout with our font's metrics (advance 12, Shift-JIS
// double bytes 24, line spacing 24), measured and drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/DeviceTestSupport.h"
#include "game/console/RomFont.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSFont.h"

namespace {

struct RomFontPlaced {
    std::string character;
    unsigned x;
    unsigned line;
};

// The layout as the font's own widths give it.
std::vector<RomFontPlaced> RomFontLayOut(const char* text, bool shiftJis, unsigned& lines, unsigned& width) {
    std::vector<RomFontPlaced> placed;
    lines = RomFont::Layout(text, 400, shiftJis, width, [&](const RomFont::Placement& at, const char*& next) {
        s32 advance = 0;
        next = OSGetFontWidth(at.character, &advance);
        placed.push_back({std::string(at.character, next), at.x, at.line});
        return unsigned(advance);
    });
    return placed;
}

class RomFontLayoutTest : public ::testing::Test {
protected:
    void TearDown() override { OSHostSetFontEncode(-1); }
};

TEST_F(RomFontLayoutTest, LineFeedsMakeLinesAndEmptyLinesCount) {
    unsigned lines = 0, width = 0;
    const auto placed = RomFontLayOut("A\n\nB", false, lines, width);
    EXPECT_EQ(3u, lines);
    EXPECT_EQ(12u, width);
    ASSERT_EQ(2u, placed.size());
    EXPECT_EQ(0u, placed[0].line);
    EXPECT_EQ(2u, placed[1].line);
    EXPECT_EQ(0u, placed[1].x);
    RomFontLayOut("", false, lines, width);
    EXPECT_EQ(1u, lines);
    EXPECT_EQ(0u, width);
}

// 33 letters end at 396: that space is not past 400, so it is drawn and
// "yy" follows; the next space, at 432, breaks and is dropped.
TEST_F(RomFontLayoutTest, AnsiBreaksAtTheFirstSpacePast400AndDropsIt) {
    const std::string text = std::string(33, 'x') + " yy zz";
    unsigned lines = 0, width = 0;
    const auto placed = RomFontLayOut(text.c_str(), false, lines, width);
    EXPECT_EQ(2u, lines);
    EXPECT_EQ(432u, width);
    ASSERT_EQ(38u, placed.size());  // 33 + space + yy + zz; the second space dropped
    EXPECT_EQ(" ", placed[33].character);
    EXPECT_EQ(396u, placed[33].x);
    EXPECT_EQ(0u, placed[33].line);
    EXPECT_EQ("z", placed[36].character);
    EXPECT_EQ(0u, placed[36].x);
    EXPECT_EQ(1u, placed[36].line);
    // A word is never split, however long.
    const std::string word(60, 'w');
    RomFontLayOut(word.c_str(), false, lines, width);
    EXPECT_EQ(1u, lines);
    EXPECT_EQ(720u, width);
}

// Double bytes of 24: the 17th starts at 384 (not past 400), the 18th at 408
// and opens the next line; a breaking space is dropped.
TEST_F(RomFontLayoutTest, ShiftJisBreaksBeforeTheFirstCharacterPast400) {
    OSHostSetFontEncode(1);
    std::string text;
    for (int i = 0; i < 19; ++i) text += "\x82\xA0";
    unsigned lines = 0, width = 0;
    auto placed = RomFontLayOut(text.c_str(), true, lines, width);
    EXPECT_EQ(2u, lines);
    EXPECT_EQ(408u, width);
    ASSERT_EQ(19u, placed.size());
    EXPECT_EQ(384u, placed[16].x);
    EXPECT_EQ(0u, placed[16].line);
    EXPECT_EQ(0u, placed[17].x);
    EXPECT_EQ(1u, placed[17].line);
    EXPECT_EQ("\x82\xA0", placed[17].character);
    EXPECT_EQ(24u, placed[18].x);

    std::string spaced;
    for (int i = 0; i < 17; ++i) spaced += "\x82\xA0";
    spaced += " \x82\xA0";
    placed = RomFontLayOut(spaced.c_str(), true, lines, width);
    EXPECT_EQ(2u, lines);
    ASSERT_EQ(18u, placed.size());
    EXPECT_EQ("\x82\xA0", placed[17].character);
    EXPECT_EQ(0u, placed[17].x);
}

class RomFontTest : public devicetest::OrthoScreenTest {
protected:
    void TearDown() override {
        OSHostSetFontEncode(-1);
        devicetest::OrthoScreenTest::TearDown();
    }
    static int LitInRows(int x0, int x1, int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) lit += GXHostReadEfbColor(u32(x), u32(y)).r > 128 ? 1 : 0;
        }
        return lit;
    }
};

TEST_F(RomFontTest, MeasuresWithTheHeadersLineSpacing) {
    RomFont font;
    EXPECT_EQ(24, font.GetHeader()->leading);
    struct Row {
        const char* text;
        unsigned width, height;
    };
    const Row rows[] = {{"A\n\nB", 12, 72}, {"", 0, 24}, {"AB\nC", 24, 48}};
    for (const Row& row : rows) {
        unsigned width = 99, height = 99;
        font.CalcTextArea(row.text, false, width, height);
        EXPECT_EQ(row.width, width) << row.text;
        EXPECT_EQ(row.height, height) << row.text;
    }
}

// B is drawn two line spacings below A; the empty line between stays dark.
TEST_F(RomFontTest, DrawsEachLineOneSpacingLower) {
    RomFont font;
    font.RenderText(100, 100, "A\n\nB");
    GXDrawDone();
    EXPECT_GT(LitInRows(100, 116, 100, 124), 20);
    EXPECT_EQ(0, LitInRows(90, 140, 124, 148));
    EXPECT_GT(LitInRows(100, 116, 148, 172), 20);
    EXPECT_EQ(0, LitInRows(116, 140, 90, 180));  // one column of glyphs only
    EXPECT_EQ(0, LitInRows(0, 640, 0, 100));
}

TEST_F(RomFontTest, AnEmptyTextDrawsNothing) {
    RomFont font;
    font.RenderText(0, 0, "");
    GXDrawDone();
    EXPECT_EQ(0, LitInRows(0, 64, 0, 48));
}

TEST(RomFontDeathTest, AFontThatDoesNotLoadIsTheSystemPanic) {
    EXPECT_EXIT(
        {
            OSHostSetFontLoadFails(1);
            RomFont font;
        },
        ::testing::ExitedWithCode(226), "RomFont: ROM font is available in boot ROM ver 0.8 or later.");
}

}  // namespace
