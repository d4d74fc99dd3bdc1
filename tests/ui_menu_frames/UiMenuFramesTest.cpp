// The demo disc's menus as the program draws them: a headless run of the
// menus' road with every frame dumped, read back at frames named by the
// road's timeline (tests/data/ui/menu.txt): the main menu is shown at frame
// 516 and its background fades in over 60 frames; options opens the modal
// dialog at frame 576 (its blur fades in over 15 frames); OK closes it at
// frame 637; workouts leaves the main menu at frame 696. The run stops at
// frame 700: the rest of the road (workout, results) is FitnessMenuTest's.
//
// The pictures are 640 x 456 with the 640 x 480 menus scaled into the band
// from row 59 to row 396: a menu's (x, y) lies at (x, 59.25 + 0.703125 y).
// Dumped frames pass through the video encoder's 4:2:2 colour, so dark
// saturated colours come back a few steps off per channel; brightness keeps
// within 2 steps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr int kFadingFrame = 546;  // background half way in, before the dialog
constexpr int kDialogFrame = 620;  // dialog open, blur fully faded in
constexpr int kPlainFrame = 660;   // dialog closed, background fully in

struct MenuPoint {
    const char* what;
    unsigned x, y;
    Rgb colour;  // as drawn (the menu's fill, the background picture's quadrant)
};

// Flat regions of the main menu, all outside the dialog's box (screen rows
// 171 to 298, columns 140 to 500).
const MenuPoint kFlat[] = {
    {"background top left", 290, 140, {40, 70, 130}},
    {"background top right", 480, 150, {60, 120, 80}},
    {"background bottom left", 30, 370, {110, 60, 100}},
    {"background bottom right", 480, 330, {130, 100, 40}},
    {"workouts button", 100, 185, {48, 160, 64}},
    {"profile button", 100, 249, {48, 96, 192}},
    {"options button", 100, 311, {224, 128, 32}},
};

double MenuLuma(const Rgb& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

class MenuFrames {
public:
    bool Load(const std::filesystem::path& dir, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        pixels = tooltest::ReadRgb(dir / name, width, height);
        return !pixels.empty();
    }
    Rgb At(unsigned x, unsigned y) const {
        const size_t i = (size_t(y) * width + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    std::vector<unsigned char> pixels;
    unsigned width = 0, height = 0;
};

void ExpectNear(const Rgb& want, const Rgb& got, int tolerance, const std::string& what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(want[c], got[c], tolerance) << what << " channel " << c;
}

class UiMenuFramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new std::filesystem::path(tooltest::WorkFolder("ui_menu_frames"));
        const std::filesystem::path frames = *dir / "frames";
        std::filesystem::create_directories(frames);
        const std::string command = "cd " + dir->string() + " && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() +
                                    " " + std::string(HALC_BINARY_DIR) +
                                    "/bin/fitness --headless --frames 700 --input " + std::string(HALC_SOURCE_DIR) +
                                    "/tests/data/ui/menu.txt --dump-frames " + frames.string() + " >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        for (int frame : {kFadingFrame, kDialogFrame, kPlainFrame}) {
            MenuFrames loaded;
            loaded.Load(frames, frame);
            pictures.push_back(loaded);
        }
        std::filesystem::remove_all(*dir);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
        pictures.clear();
    }
    void SetUp() override {
        ASSERT_EQ(0, status);
        for (const MenuFrames& picture : pictures) {
            ASSERT_EQ(640u, picture.width);
            ASSERT_EQ(456u, picture.height);
        }
    }
    static const MenuFrames& Fading() { return pictures[0]; }
    static const MenuFrames& Dialog() { return pictures[1]; }
    static const MenuFrames& Plain() { return pictures[2]; }

    static inline std::filesystem::path* dir = nullptr;
    static inline int status = -1;
    static inline std::vector<MenuFrames> pictures;
};

TEST_F(UiMenuFramesTest, TheMainMenuDrawsOverItsFadedInBackground) {
    // Each flat region in its colour; each button's fill in its middle
    // column, below the caption that covers its centre (menu row top + 50).
    for (const MenuPoint& p : kFlat) ExpectNear(p.colour, Plain().At(p.x, p.y), 3, p.what);
    const struct {
        const char* what;
        unsigned x, y;
        Rgb colour;
    } centres[] = {{"workouts", 160, 200, {48, 160, 64}},
                   {"profile", 160, 263, {48, 96, 192}},
                   {"options", 160, 326, {224, 128, 32}}};
    for (const auto& c : centres) ExpectNear(c.colour, Plain().At(c.x, c.y), 3, c.what);
    // The title bar's gradient: its first stop at the left end, its last at the right end.
    ExpectNear({16, 80, 160}, Plain().At(44, 99), 3, "title bar left end");
    ExpectNear({64, 176, 224}, Plain().At(596, 99), 3, "title bar right end");
    // The corners of the band keep the background (the movie draws nothing there).
    ExpectNear({40, 70, 130}, Plain().At(8, 68), 3, "top left corner");
    ExpectNear({130, 100, 40}, Plain().At(632, 388), 4, "bottom right corner");
}

TEST_F(UiMenuFramesTest, TheBackgroundFadesInFromBlack) {
    for (const MenuPoint& p : kFlat) {
        if (std::string(p.what).rfind("background", 0) != 0) continue;
        const double fading = MenuLuma(Fading().At(p.x, p.y));
        const double full = MenuLuma(Plain().At(p.x, p.y));
        EXPECT_GT(fading, 0.1 * full) << p.what;
        EXPECT_LT(fading, 0.9 * full) << p.what;
    }
}

// A label's glyph pixel: brighter than any fill of the menu (the brightest,
// the title bar's right end, has luma 148). The video's 4:2:2 colour tints
// the thin white strokes with the fill beside them, so brightness decides,
// not each channel.
bool GlyphPixel(const Rgb& c) { return MenuLuma(c) > 200; }

TEST_F(UiMenuFramesTest, ALabelShowsItsGlyphs) {
    // The title's label ("Main menu", white) inside the bar: some pixels of
    // its box are glyphs, and the bar's gradient shows between them.
    int glyph = 0, bar = 0;
    for (unsigned y = 73; y < 121; ++y) {
        for (unsigned x = 56; x < 584; ++x) {
            const Rgb c = Plain().At(x, y);
            if (GlyphPixel(c)) ++glyph;
            if (c[2] > 150 && c[0] < 80) ++bar;
        }
    }
    EXPECT_GT(glyph, 20);
    EXPECT_GT(bar, glyph);
}

TEST_F(UiMenuFramesTest, EachButtonShowsItsCaption) {
    // Each caption (white, 16 pixels, centred in a field 8 pixels in from the
    // button's left and 18 down) lies in the button's middle and in its
    // field's rows: glyph pixels there and nowhere else on the button.
    const struct {
        const char* what;
        unsigned top;  // the button's top row in the menu; it spans x 60 to 260
    } buttons[] = {{"workouts", 150}, {"profile", 240}, {"options", 330}};
    for (const auto& b : buttons) {
        const unsigned y0 = unsigned(59.25 + 0.703125 * b.top), y1 = unsigned(59.25 + 0.703125 * (b.top + 60));
        const double fieldTop = 59.25 + 0.703125 * (b.top + 18), fieldBottom = 59.25 + 0.703125 * (b.top + 42);
        int inside = 0, outside = 0;
        for (unsigned y = y0 + 1; y < y1; ++y) {
            for (unsigned x = 61; x < 259; ++x) {
                if (!GlyphPixel(Plain().At(x, y))) continue;
                const bool middle = x >= 110 && x < 210 && y >= fieldTop && y <= fieldBottom;
                ++(middle ? inside : outside);
            }
        }
        EXPECT_GT(inside, 20) << b.what;
        EXPECT_EQ(0, outside) << b.what;
    }
}

TEST_F(UiMenuFramesTest, TheDialogDarkensTheMenuAroundIt) {
    // The modal tint: 75/255 of each flat region's colour.
    for (const MenuPoint& p : kFlat) {
        const Rgb plain = Plain().At(p.x, p.y);
        const Rgb dark = Dialog().At(p.x, p.y);
        EXPECT_NEAR(MenuLuma(plain) * 75.0 / 255.0, MenuLuma(dark), 2.0) << p.what;
        ExpectNear({plain[0] * 75 / 255, plain[1] * 75 / 255, plain[2] * 75 / 255}, dark, 4, p.what);
    }
    // The dialog's OK button is drawn plainly on top.
    ExpectNear({48, 160, 64}, Dialog().At(270, 262), 3, "OK button");
}

TEST_F(UiMenuFramesTest, TheMenuIsPlainAgainAfterTheDialogCloses) {
    for (const MenuPoint& p : kFlat) ExpectNear(p.colour, Plain().At(p.x, p.y), 3, p.what);
    // Where the dialog's box was, the menu's background is back.
    ExpectNear({130, 100, 40}, Plain().At(480, 250), 3, "under the dialog");
}

}  // namespace
