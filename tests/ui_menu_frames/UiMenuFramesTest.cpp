// The demo disc's menus as the program draws them, read back from the road's
// dumped frames (MenuRoad.h): the main menu over its background, the texts
// the menus' scripts set (the workout row, the results' name and summary, the
// profile's goal, the options' note of a game broadcast, the titles in the
// console's German), the + pad's marker, the pause, and the stage's proportions.
// Dumped frames pass through the video encoder's 4:2:2 colour, so dark
// saturated colours come back a few steps off per channel; brightness keeps
// within 2 steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/ui_menu_frames/MenuRoad.h"

namespace {

using menuroad::Frame;
using menuroad::PictureX;
using menuroad::PictureY;
using menuroad::Rgb;

struct MenuPoint {
    const char* what;
    double x, y;  // menu coordinates
    Rgb colour;   // as drawn (the menu's fill, the background picture's quadrant)
};

// Flat regions of the main menu.
const MenuPoint kFlat[] = {
    {"background top left", 387, 115, {40, 70, 130}},
    {"background top right", 640, 130, {60, 120, 80}},
    {"background bottom left", 40, 440, {110, 60, 100}},
    {"background bottom right", 560, 400, {130, 100, 40}},
    {"workouts button", 75, 200, {48, 160, 64}},
    {"profile button", 75, 290, {48, 96, 192}},
    {"options button", 75, 380, {224, 128, 32}},
    {"badge", 714, 320, {192, 40, 144}},
};

void ExpectNear(const Rgb& want, const Rgb& got, int tolerance, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(want[c], got[c], tolerance) << what << " channel " << c;
}

class UiMenuFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, menuroad::TheRoad().status);
        for (const auto& [number, frame] : menuroad::TheRoad().frames) {
            ASSERT_EQ(640u, frame.width) << number;
            ASSERT_EQ(456u, frame.height) << number;
        }
    }
    static const Frame& At(int frame) { return menuroad::TheRoad().frames.at(frame); }
    static Rgb Point(int frame, double x, double y) { return At(frame).At(PictureX(x), PictureY(y)); }
};

TEST_F(UiMenuFramesTest, TheMainMenuDrawsOverItsFadedInBackground) {
    for (const MenuPoint& p : kFlat) ExpectNear(p.colour, Point(menuroad::kMainFrame, p.x, p.y), 3, p.what);
    // The title bar's gradient: its first stop at the left end, its last at the right end.
    ExpectNear({16, 80, 160}, Point(menuroad::kMainFrame, 45, 56), 3, "title bar left end");
    ExpectNear({64, 176, 224}, Point(menuroad::kMainFrame, 808, 56), 3, "title bar right end");
    // The corners of the band keep the background (the movie draws nothing there).
    ExpectNear({40, 70, 130}, Point(menuroad::kMainFrame, 8, 12), 5, "top left corner");
    ExpectNear({130, 100, 40}, Point(menuroad::kMainFrame, 846, 470), 4, "bottom right corner");
}

TEST_F(UiMenuFramesTest, TheBackgroundFadesInFromBlack) {
    for (const MenuPoint& p : kFlat) {
        if (std::string(p.what).rfind("background", 0) != 0) continue;
        const double fading = menuroad::Luma(Point(menuroad::kFadingFrame, p.x, p.y));
        const double full = menuroad::Luma(Point(menuroad::kMainFrame, p.x, p.y));
        EXPECT_GT(fading, 0.1 * full) << p.what;
        EXPECT_LT(fading, 0.9 * full) << p.what;
    }
}

TEST_F(UiMenuFramesTest, EachButtonShowsItsCaptionInItsField) {
    // Each caption (white, 16 pixels, centred in a field 8 pixels in from the
    // button's left and 18 down) lies in the button's middle and in its
    // field's rows: glyph pixels there and nowhere else on the button.
    for (const double top : {150.0, 240.0, 330.0}) {
        const int inside = At(menuroad::kMainFrame).GlyphsIn(100, top + 18, 220, top + 42);
        const int all = At(menuroad::kMainFrame).GlyphsIn(61, top + 1, 259, top + 59);
        EXPECT_GT(inside, 10) << top;
        EXPECT_EQ(inside, all) << top;
    }
}

// A 120 x 120 square of the stage keeps its shape on the 4:3 picture: the
// 640 x 456 picture fills a 4:3 screen, so a pixel is 4/640 wide and 3/456
// high. Each side is the sum of how far each pixel across the square's
// middle has moved from the background towards the square's colour, which
// the video's blur of edges does not change.
TEST_F(UiMenuFramesTest, TheStageKeepsItsProportions) {
    const Frame& menu = At(menuroad::kMainFrame);
    const Rgb badge = {192, 40, 144};
    const Rgb ground = {130, 100, 40};  // the background's quadrant around it
    auto cover = [&](unsigned x, unsigned y) {
        const Rgb c = menu.At(x, y);
        double dot = 0, norm = 0;
        for (int i = 0; i < 3; ++i) {
            dot += double(c[i] - ground[i]) * (badge[i] - ground[i]);
            norm += double(badge[i] - ground[i]) * (badge[i] - ground[i]);
        }
        const double f = dot / norm;
        return f < 0 ? 0.0 : f > 1 ? 1.0 : f;
    };
    const unsigned cx = PictureX(714), cy = PictureY(320);
    ASSERT_GT(cover(cx, cy), 0.9);
    double across = 0, down = 0;
    for (unsigned x = PictureX(640); x < PictureX(790); ++x) across += cover(x, cy);
    for (unsigned y = PictureY(245); y < PictureY(395); ++y) down += cover(cx, y);
    const double width = across * 4.0 / 640.0;
    const double height = down * 3.0 / 456.0;
    EXPECT_NEAR(1.0, width / height, 0.02) << across << " x " << down << " pixels";
}

// Texts the menus' scripts set show glyphs inside their bars; the bars of
// texts authored empty would be plain without them.
TEST_F(UiMenuFramesTest, ScriptSetTextsShowTheirGlyphsInsideTheirBars) {
    const struct {
        const char* what;
        int frame;
        double x0, y0, x1, y1;  // the bar
    } bars[] = {
        {"workout row", menuroad::kListFrame, 60, 150, 580, 210},
        {"results name", menuroad::kResultsFrame, 167, 110, 687, 170},
        {"results summary", menuroad::kResultsFrame, 167, 180, 687, 240},
        {"profile name", menuroad::kProfileFrame, 40, 104, 420, 164},
        {"profile goal", menuroad::kProfileFrame, 40, 206, 420, 236},
        {"calendar", menuroad::kProfileFrame, 440, 134, 814, 308},
        {"options", menuroad::kOptionsFrame, 40, 104, 420, 216},
    };
    for (const auto& b : bars) EXPECT_GT(At(b.frame).GlyphsIn(b.x0, b.y0, b.x1, b.y1), 20) << b.what;
    // The workout row's name starts at its label's left edge (16 in).
    EXPECT_GT(At(menuroad::kListFrame).GlyphsIn(76, 168, 100, 192), 5);
}

TEST_F(UiMenuFramesTest, TheOptionsShowTheGamesNote) {
    // The line under Units is empty until the options provider's broadcast
    // "notify" "msg_option_use_metric_off" reaches the screen.
    EXPECT_EQ(0, At(menuroad::kOptionsFrame).GlyphsIn(40, 308, 814, 328));
    EXPECT_GT(At(menuroad::kNoteFrame).GlyphsIn(40, 308, 814, 328), 20);
}

// The console is set to German: the game's texts are German from the start,
// and the options' language button (which only hands its code to the
// panels' players) leaves them so.
TEST_F(UiMenuFramesTest, TitlesAreInTheConsolesGermanBeforeAndAfterTheOptionsLanguage) {
    // The titles' glyphs span their texts: 12 pixels a character at size 24,
    // 0.7494 of that on the picture. "Hauptmenü" has 9 characters (as many
    // as the English "Main menu": the other titles tell the languages
    // apart), "Optionen" 8 ("Options" 7), "Wähle ein Training" 18 ("Choose a
    // workout" 16).
    auto characters = [](unsigned span) { return span / (12.0 * 640.0 / 854.0); };
    EXPECT_NEAR(9, characters(At(menuroad::kMainFrame).GlyphSpan(56, 44, 798, 68)), 0.6);
    EXPECT_NEAR(8, characters(At(menuroad::kOptionsFrame).GlyphSpan(56, 44, 798, 68)), 0.6);
    EXPECT_NEAR(9, characters(At(menuroad::kLanguageMainFrame).GlyphSpan(56, 44, 798, 68)), 0.6);
    EXPECT_NEAR(18, characters(At(menuroad::kListFrame).GlyphSpan(56, 44, 798, 68)), 0.6);
    // The row's name is German too: "Demo-Training", 13 characters of 8.
    EXPECT_NEAR(13, At(menuroad::kListFrame).GlyphSpan(61, 168, 579, 192) / (8.0 * 640.0 / 854.0), 0.6);
}

// The texts the screens build from the game's data are German too, and
// read as words: 8 pixels a character at size 16. The profile's player is
// "Spieler 1" (9 characters; the placeholder "NAME" 4), its month line
// "Ausdauer 0  Dehnung 0  Rumpf 0  Beine 0" (39; in English 32); the
// results' summary before the rating "Bewertung noch keine  Fokus noch
// nicht  Ziel noch nicht" (55; with the rating's 0, 46), after the rating 3
// "Bewertung 3  Fokus noch nicht  Ziel noch nicht" (46; with the raw
// booleans "false" 36).
TEST_F(UiMenuFramesTest, TheProfileAndResultsTextsAreGermanWords) {
    auto characters = [](unsigned span) { return span / (8.0 * 640.0 / 854.0); };
    EXPECT_NEAR(9, characters(At(menuroad::kProfileFrame).GlyphSpan(52, 110, 408, 130)), 0.6);
    EXPECT_NEAR(39, characters(At(menuroad::kProfileFrame).GlyphSpan(52, 280, 408, 300)), 0.6);
    // The last "t" leaves its cell's right third blank.
    EXPECT_NEAR(46, characters(At(menuroad::kResultsFrame).GlyphSpan(183, 198, 671, 222)), 0.8);
    EXPECT_NEAR(55, characters(At(menuroad::kUnratedFrame).GlyphSpan(183, 198, 671, 222)), 0.8);
}

TEST_F(UiMenuFramesTest, ThePadMovesTheListsMarker) {
    // The yellow marker left of the row, then left of Back after down.
    const Rgb marker = {240, 224, 64};
    ExpectNear(marker, Point(menuroad::kListFrame, 46, 180), 12, "marker at the row");
    ExpectNear({0, 0, 0}, Point(menuroad::kListFrame, 46, 410), 12, "nothing at Back");
    ExpectNear(marker, Point(menuroad::kListBackFrame, 46, 410), 12, "marker at Back");
    ExpectNear({0, 0, 0}, Point(menuroad::kListBackFrame, 46, 180), 12, "nothing at the row");
}

TEST_F(UiMenuFramesTest, ThePauseShowsOverTheWorkout) {
    // The box's dark body and its green Resume with its caption.
    ExpectNear({32, 40, 48}, Point(menuroad::kPauseFrame, 260, 230), 6, "box");
    ExpectNear({48, 160, 64}, Point(menuroad::kPauseFrame, 340, 300), 4, "resume");
    EXPECT_GT(At(menuroad::kPauseFrame).GlyphsIn(335, 268, 519, 292), 10);
}

// The cursor is white; no fill of the menus or the workout's scene near the
// remote's aim is. Its box on the picture: the aim (0.6, 0) of the
// 640-wide view at x 512, the letterboxed picture's middle row near 228.
int CursorPixels(const Frame& frame, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
    int white = 0;
    for (unsigned y = y0; y < y1; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
            const Rgb c = frame.At(x, y);
            white += c[0] >= 250 && c[1] >= 250 && c[2] >= 250 ? 1 : 0;
        }
    }
    return white;
}

// Through both state changes of the road the picture holds one cursor, at
// the remote's aim, as in the list before them: not a second one from the
// state below, not one at the centre while the new state is prepared (when
// the input is off), and none missing while the new state is frozen.
// On the way into the workout, to the results and back to the main menu the
// screen on show stays until the next one can be drawn: no black picture
// between them (the list stayed until 1020, then three black frames; one
// black frame before the results; two before the main menu's fade-in).
TEST_F(UiMenuFramesTest, NoBlackPictureBetweenScreens) {
    const auto differing = [](const Frame& a, const Frame& b) {
        int off = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i += 3) {
            bool same = true;
            for (size_t c = 0; c < 3; ++c) same = same && std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) <= 3;
            off += same ? 0 : 1;
        }
        return off;
    };
    const int whole = 640 * 456;
    // The list, marker on its row and the pointer off the rows, until the
    // workout draws (1024).
    for (int number : {1021, 1022, 1023}) {
        EXPECT_LT(differing(At(menuroad::kListFrame), At(number)), whole / 100) << "frame " << number;
    }
    // The workout's last picture until the results draw.
    int lit = 0;
    const Frame& last = At(2706);
    for (unsigned y = 60; y < 395; ++y) {
        for (unsigned x = 0; x < last.width; ++x) lit += menuroad::Luma(last.At(x, y)) > 12 ? 1 : 0;
    }
    EXPECT_GT(lit, int(last.width) * (395 - 60) * 9 / 10) << "frame 2706";
    // The results until the main menu has loaded (its background then fades in).
    for (int number : {2747, 2748}) {
        EXPECT_LT(differing(At(menuroad::kResultsFrame), At(number)), whole / 20) << "frame " << number;
    }
}

TEST_F(UiMenuFramesTest, StateChangesShowOneCursorAtTheAim) {
    constexpr unsigned kX0 = 500, kY0 = 216, kX1 = 536, kY1 = 252;
    const int cursor = CursorPixels(At(menuroad::kListFrame), kX0, kY0, kX1, kY1);
    ASSERT_GT(cursor, 30) << "the list's cursor";
    for (int number : menuroad::kStateChangeFrames) {
        const Frame& frame = At(number);
        EXPECT_NEAR(cursor, CursorPixels(frame, kX0, kY0, kX1, kY1), 3) << "frame " << number;
        // Between the trainer's flag (whose white corner reaches column 311
        // in the shot) and the aim the scene has no white; a cursor at the
        // centre would start at column 320.
        EXPECT_EQ(0, CursorPixels(frame, 314, 200, kX0, 270)) << "frame " << number << ", the centre";
    }
    // Where the menus' black lies under it, the cursor's box is the list's
    // pixel for pixel: a cursor drawn a second time by the state below, even
    // at nearly the same place (its picture letterboxed once more by the
    // state above), shows around it.
    for (int number : {1022, 1023}) {
        int off = 0;
        for (unsigned y = kY0; y < kY1; ++y) {
            for (unsigned x = kX0; x < kX1; ++x) {
                const Rgb want = At(menuroad::kListFrame).At(x, y), got = At(number).At(x, y);
                for (int c = 0; c < 3; ++c) off += std::abs(want[c] - got[c]) > 3 ? 1 : 0;
            }
        }
        EXPECT_EQ(0, off) << "frame " << number;
    }
}

}  // namespace
