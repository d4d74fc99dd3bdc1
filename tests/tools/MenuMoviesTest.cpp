// The demo disc's menu movies (wii/UI/menus/) played by the middleware's
// player with pointer input: each button sends its event to the game with its
// argument, the results read the chosen workout, and presses beside the
// buttons send nothing. Their font descriptor holds the debug font's cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The bridge's lines (PC_SI_...) of a run, in order.
std::vector<std::string> BridgeLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PC_SI_", 0) == 0) lines.push_back(line);
    }
    return lines;
}

class MenuMoviesTest : public testing::Test {
protected:
    void SetUp() override {
        dir = tooltest::WorkFolder("menu_movies");
        const fs::path menus = fs::path(HALC_BINARY_DIR) / "disc" / "wii" / "UI" / "menus";
        for (const char* file : {"main.zwk", "dialog.zwk", "workouts.zwk", "results.zwk", "profile.zwk", "options.zwk",
                                 "pause.zwk", "ui.vfd"}) {
            fs::copy_file(menus / file, dir / file);
        }
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(MenuMoviesTest, ButtonsSendTheirEventsWithTheirArgument) {
    // A press is a down and an up at one place; (427, 240), the centre where
    // an idle remote points, is no button of the main menu.
    const struct {
        const char* movie;
        int x, y;
        const char* sent;  // nullptr: nothing
    } presses[] = {
        {"main.zwk", 160, 180, "PC_SI_Send \"onMainMenuSelect\" \"workouts\""},
        {"main.zwk", 160, 270, "PC_SI_Send \"onMainMenuSelect\" \"profile\""},
        {"main.zwk", 160, 360, "PC_SI_Send \"onMainMenuSelect\" \"options\""},
        {"main.zwk", 427, 240, nullptr},
        {"main.zwk", 427, 360, nullptr},
        {"main.zwk", 714, 320, nullptr},
        {"dialog.zwk", 427, 300, "PC_SI_Send \"onDialogClose\" \"ok\""},
        {"dialog.zwk", 160, 360, nullptr},
        {"workouts.zwk", 320, 180, "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},
        {"workouts.zwk", 160, 390, "PC_SI_Send \"onBack\" \"main\""},
        {"workouts.zwk", 320, 240, nullptr},
        {"results.zwk", 427, 360, "PC_SI_Send \"onResultsDone\" \"done\""},
        {"results.zwk", 160, 180, nullptr},
        {"profile.zwk", 140, 430, "PC_SI_Send \"onBack\" \"main\""},
        {"profile.zwk", 600, 200, nullptr},
        {"options.zwk", 627, 175, "PC_SI_Send \"onLanguageChosen\" \"German\""},
        {"options.zwk", 140, 430, "PC_SI_Send \"onBack\" \"main\""},
        // A row a language the disc holds besides the master, in its order.
        {"options.zwk", 627, 205, "PC_SI_Send \"onLanguageChosen\" \"French\""},
        {"options.zwk", 627, 243, "PC_SI_Send \"onLanguageChosen\" \"Spanish\""},
        {"options.zwk", 627, 281, "PC_SI_Send \"onLanguageChosen\" \"Italian\""},
        {"options.zwk", 627, 300, nullptr},  // below the last
        {"pause.zwk", 427, 280, nullptr},    // Resume is hidden until the pause opens
    };
    for (const auto& p : presses) {
        const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
        tooltest::Spit(dir / "in.txt", "get currentWorkout demo_workout\n3 mouse " + at + " move\n4 mouse " + at +
                                           " down\n5 mouse " + at + " up\n");
        // The workout list's rows, the profile and the options come from the
        // game's providers, which only a run on the disc has.
        const std::string movie = p.movie;
        const std::string disc = movie == "workouts.zwk" || movie == "profile.zwk" || movie == "options.zwk"
                                     ? " --disc \"" + (fs::path(HALC_BINARY_DIR) / "disc").string() + "\""
                                     : "";
        const tooltest::run_result run =
            tooltest::RunHalctool(std::string("vesk run ") + p.movie + " --frames 7 --input in.txt" + disc, dir);
        const std::string what = std::string(p.movie) + " at " + at;
        ASSERT_EQ(0, run.Status) << what << "\n" << run.Err;
        std::vector<std::string> lines = BridgeLines(run.Out);
        // The results read the workout when they start, the note its text
        // and buttons.
        if (std::string(p.movie) == "results.zwk") {
            ASSERT_FALSE(lines.empty()) << what;
            EXPECT_EQ("PC_SI_Get \"currentWorkout\" -> \"demo_workout\"", lines.front()) << what;
            lines.erase(lines.begin());
        }
        if (std::string(p.movie) == "dialog.zwk") {
            ASSERT_GE(lines.size(), 2u) << what;
            EXPECT_EQ("PC_SI_Get \"dialogMessage\" -> 0", lines[0]) << what;
            EXPECT_EQ("PC_SI_Get \"dialogButtons\" -> 0", lines[1]) << what;
            lines.erase(lines.begin(), lines.begin() + 2);
        }
        if (p.sent == nullptr) {
            EXPECT_TRUE(lines.empty()) << what << ": " << (lines.empty() ? "" : lines.front());
        } else {
            EXPECT_EQ(std::vector<std::string>{p.sent}, lines) << what;
        }
    }
}

// The movie's run on the disc's providers: its bridge lines and whatever the
// run printed, for the input lines given.
tooltest::run_result RunOnDisc(const fs::path& dir, const std::string& movie, const std::string& input,
                               int frames = 8, const std::string& more = "") {
    tooltest::Spit(dir / "in.txt", input);
    return tooltest::RunHalctool("vesk run " + movie + " --frames " + std::to_string(frames) +
                                     " --input in.txt --disc \"" + (fs::path(HALC_BINARY_DIR) / "disc").string() +
                                     "\"" + more,
                                 dir);
}

// On the workout list A (key 32) presses what the pointer is on as the press
// begins, and nothing beside the buttons; the pointer's release of the same
// press chooses nothing more. The + pad's marker and A choose only while the
// pointer is off the screen, which the panel reports on the stage's border.
// B (key 54) is Back on every page that has one.
TEST_F(MenuMoviesTest, TheListsAChoosesTheMarkedRowOnlyWithThePointerOffTheScreen) {
    const struct {
        const char* movie;
        const char* input;
        const char* sent;  // nullptr: nothing
    } cases[] = {
        {"workouts.zwk", "3 mouse 160 410 move\n4 key 32 down\n5 key 32 up\n", "PC_SI_Send \"onBack\" \"main\""},
        {"workouts.zwk", "3 mouse 700 240 move\n4 key 32 down\n5 key 32 up\n", nullptr},  // on nothing
        {"workouts.zwk", "3 mouse 320 180 move\n4 key 32 down\n5 mouse 320 180 down\n6 mouse 320 180 up\n",
         "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},  // on the row, once for its press
        {"workouts.zwk", "3 mouse 853 240 move\n4 key 32 down\n5 key 32 up\n",
         "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},  // beyond the right edge
        {"workouts.zwk", "3 mouse 400 0 move\n4 key 32 down\n5 key 32 up\n",
         "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},  // beyond the top
        {"workouts.zwk", "4 key 32 down\n5 key 32 up\n",
         "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},  // no pointer yet
        {"workouts.zwk", "3 mouse 0 300 move\n4 key 40 down\n5 key 40 up\n6 key 32 down\n",
         "PC_SI_Send \"onBack\" \"main\""},  // the marker moved down to Back
        {"workouts.zwk", "3 mouse 320 180 move\n4 key 54 down\n5 key 54 up\n", "PC_SI_Send \"onBack\" \"main\""},
        {"profile.zwk", "3 mouse 600 200 move\n4 key 54 down\n5 key 54 up\n", "PC_SI_Send \"onBack\" \"main\""},
        {"options.zwk", "3 mouse 627 175 move\n4 key 54 down\n5 key 54 up\n", "PC_SI_Send \"onBack\" \"main\""},
    };
    for (const auto& c : cases) {
        const tooltest::run_result run = RunOnDisc(dir, c.movie, c.input);
        const std::string what = std::string(c.movie) + " with " + c.input;
        ASSERT_EQ(0, run.Status) << what << "\n" << run.Err;
        const std::vector<std::string> lines = BridgeLines(run.Out);
        if (c.sent == nullptr) {
            EXPECT_TRUE(lines.empty()) << what << ": " << (lines.empty() ? "" : lines.front());
        } else {
            EXPECT_EQ(std::vector<std::string>{c.sent}, lines) << what;
        }
    }
}

TEST_F(MenuMoviesTest, FontHoldsThePrintableCellsOfTheDebugFont) {
    const tooltest::run_result run = tooltest::RunHalctool("vfd dump ui.vfd", dir);
    ASSERT_EQ(0, run.Status) << run.Err;
    // Version 3, 16 pixels, one page, 193 characters (the 95 printable
    // ASCII ones, the 96 of U+00A0 to U+00FF, U+0152 and U+0153), a font
    // definition of 1756 bytes.
    EXPECT_EQ(0u, run.Out.rfind("vfd 3 16 1 193 1756\npage 0 ui_font.png\n", 0)) << run.Out.substr(0, 80);
    // Cells of 8 x 16 on 256 x 128, 9 x 17 apart from (1, 1), 28 a row, in
    // code order from the space: 'A' (65) is cell 33, column 5 of the second
    // row, at (46, 18): s 46/256 .. 54/256, t 18/128 .. 34/128; '~' (126) is
    // cell 94, column 10 of the fourth row, at (91, 52); U+00E9 (e acute) cell
    // 95 + 0xE9 - 0xA0 = 168, the seventh row's first, at (1, 103); U+0153
    // (oe) the last, cell 192, column 24 of that row, at (217, 103).
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 65 0 0.1796875 0.140625 0.2109375 0.265625 -2 -2 8 16\n"));
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 126 0 0.35546875 0.40625 0.38671875 0.53125 -2 -2 8 16\n"));
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 233 0 0.00390625 0.8046875 0.03515625 0.9296875 -2 -2 8 16\n"));
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 339 0 0.84765625 0.8046875 0.87890625 0.9296875 -2 -2 8 16\n"));
    EXPECT_EQ(std::string::npos, run.Out.find("\nglyph 127 "));
    EXPECT_EQ(std::string::npos, run.Out.find("\nglyph 159 "));
}

// The menus draw glyphs with smoothing, which reaches half a texel past a
// glyph's rectangle: every rectangle the descriptor names must lie in a frame
// of transparent texels on its page (the page repeats at its edges), or the
// neighbouring glyph shows as faint marks beside the letter.
TEST_F(MenuMoviesTest, EveryGlyphOfThePageSitsInATransparentFrame) {
    const fs::path page = fs::path(HALC_BINARY_DIR) / "disc" / "wii" / "UI" / "menus" / "ui_font.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, page.string().c_str())) << page;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    const int width = int(image.width), height = int(image.height);
    ASSERT_EQ(256, width);
    ASSERT_EQ(128, height);
    auto alpha = [&](int x, int y) {
        x = (x + width) % width;
        y = (y + height) % height;
        return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
    };

    const tooltest::run_result run = tooltest::RunHalctool("vfd dump ui.vfd", dir);
    ASSERT_EQ(0, run.Status) << run.Err;
    std::istringstream lines(run.Out);
    int glyphs = 0, inked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("glyph ", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        int code = 0, pageIndex = 0;
        double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
        ASSERT_TRUE(fields >> code >> pageIndex >> s0 >> t0 >> s1 >> t1) << line;
        const int x0 = int(s0 * width + 0.5), y0 = int(t0 * height + 0.5);
        const int x1 = int(s1 * width + 0.5), y1 = int(t1 * height + 0.5);
        ++glyphs;
        int ink = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) ink += alpha(x, y) != 0 ? 1 : 0;
        }
        inked += ink > 0 ? 1 : 0;
        int frameInk = 0;
        for (int x = x0 - 1; x <= x1; ++x) frameInk += (alpha(x, y0 - 1) != 0) + (alpha(x, y1) != 0);
        for (int y = y0; y < y1; ++y) frameInk += (alpha(x0 - 1, y) != 0) + (alpha(x1, y) != 0);
        EXPECT_EQ(0, frameInk) << "glyph " << code << " at (" << x0 << ", " << y0 << ")";
    }
    EXPECT_EQ(193, glyphs);
    EXPECT_EQ(191, inked) << "every character but the space and the no-break space has ink";
}

// The player core defines a font only from the definition the descriptor
// embeds (a DefineFont3 body); without one no label of the menus is drawn.
// The bytes as worked out by hand: 193 glyphs of 8 x 16 pixels on a 16-pixel
// em of 20480 units, so each advance is 10240; the codes are Unicode, wide.
// Its length: 9 bytes of head, 194 offsets (388), 193 shapes of 2 bytes
// (386), 193 codes (386), ascent, descent and leading (6), 193 advances
// (386), 193 empty bounds of a byte and the kerning count (2): 1756.
TEST_F(MenuMoviesTest, FontEmbedsTheDefinitionTextIsLaidOutBy) {
    const std::string file = tooltest::Slurp(dir / "ui.vfd");
    ASSERT_GT(file.size(), 12u + 1756u);
    auto bytes = [&](size_t at, size_t n) { return file.substr(at, n); };
    using namespace std::string_literals;
    // Header: version 3, size 16, one page, 193 glyphs; no skipped block; tag length 1756.
    EXPECT_EQ("\x03\x10\x00\x01\xc1\x00\x00\x00\xdc\x06\x00\x00"s, bytes(0, 12));
    const size_t tag = 12;
    // Id 0, layout and wide codes, Latin, name "ui", 193 glyphs, the first
    // two shape offsets (388, 390) past the 193 offsets and the code table's.
    EXPECT_EQ("\x00\x00\x84\x01\x02ui\xc1\x00\x84\x01\x86\x01"s, bytes(tag, 13));
    EXPECT_EQ("\x06\x03"s, bytes(tag + 395, 2)) << "code table at 774";
    EXPECT_EQ("\x10\x00\x10\x00"s, bytes(tag + 397, 4)) << "empty shapes";
    EXPECT_EQ("\x20\x00\x21\x00"s, bytes(tag + 783, 4)) << "codes from the space";
    EXPECT_EQ("\x41\x00"s, bytes(tag + 849, 2)) << "'A'";
    EXPECT_EQ("\x7e\x00\xa0\x00"s, bytes(tag + 971, 4)) << "'~', then the no-break space";
    EXPECT_EQ("\xff\x00\x52\x01\x53\x01"s, bytes(tag + 1163, 6)) << "y diaeresis, OE, oe last";
    // Ascent 15360, descent 5120, leading 0, then advances of 10240.
    EXPECT_EQ("\x00\x3c\x00\x14\x00\x00\x00\x28\x00\x28"s, bytes(tag + 1169, 10));
    EXPECT_EQ("\x00\x28\x00\x00"s, bytes(tag + 1559, 4)) << "last advance, first bounds";
    EXPECT_EQ("\x00\x00\x00"s, bytes(tag + 1753, 3)) << "last bounds, no kerning";
    EXPECT_EQ("ui_font.png"s + '\0', bytes(tag + 1756, 12)) << "the page follows";
}

}  // namespace
