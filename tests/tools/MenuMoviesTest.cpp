// The demo disc's menu movies (wii/UI/menus/) played by the middleware's
// player with pointer input: each button sends its event to the game with its
// argument, the results read the chosen workout, and presses beside the
// buttons send nothing. Their font descriptor holds the debug font's cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
        for (const char* file : {"main.zwk", "dialog.zwk", "workouts.zwk", "results.zwk", "ui.vfd"}) {
            fs::copy_file(menus / file, dir / file);
        }
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(MenuMoviesTest, ButtonsSendTheirEventsWithTheirArgument) {
    // A press is a down and an up at one place; (320, 240), the centre where
    // an idle remote points, is no button of the main menu.
    const struct {
        const char* movie;
        int x, y;
        const char* sent;  // nullptr: nothing
    } presses[] = {
        {"main.zwk", 160, 180, "PC_SI_Send \"onMainMenuSelect\" \"workouts\""},
        {"main.zwk", 160, 270, "PC_SI_Send \"onMainMenuSelect\" \"profile\""},
        {"main.zwk", 160, 360, "PC_SI_Send \"onMainMenuSelect\" \"options\""},
        {"main.zwk", 320, 240, nullptr},
        {"main.zwk", 320, 360, nullptr},
        {"dialog.zwk", 320, 300, "PC_SI_Send \"onDialogClose\" \"ok\""},
        {"dialog.zwk", 160, 360, nullptr},
        {"workouts.zwk", 320, 180, "PC_SI_Send \"onWorkoutChosen\" \"demo_workout\""},
        {"workouts.zwk", 160, 390, "PC_SI_Send \"onBack\" \"main\""},
        {"workouts.zwk", 320, 240, nullptr},
        {"results.zwk", 320, 360, "PC_SI_Send \"onResultsDone\" \"done\""},
        {"results.zwk", 160, 180, nullptr},
    };
    for (const auto& p : presses) {
        const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
        tooltest::Spit(dir / "in.txt", "get currentWorkout demo_workout\n3 mouse " + at + " move\n4 mouse " + at +
                                           " down\n5 mouse " + at + " up\n");
        // The workout list's rows come from the game's class provider, which
        // only a run on the disc has.
        const std::string disc = std::string(p.movie) == "workouts.zwk"
                                     ? " --disc \"" + (fs::path(HALC_BINARY_DIR) / "disc").string() + "\""
                                     : "";
        const tooltest::run_result run =
            tooltest::RunHalctool(std::string("vesk run ") + p.movie + " --frames 7 --input in.txt" + disc, dir);
        const std::string what = std::string(p.movie) + " at " + at;
        ASSERT_EQ(0, run.Status) << what << "\n" << run.Err;
        std::vector<std::string> lines = BridgeLines(run.Out);
        // The results read the workout when they start.
        if (std::string(p.movie) == "results.zwk") {
            ASSERT_FALSE(lines.empty()) << what;
            EXPECT_EQ("PC_SI_Get \"currentWorkout\" -> \"demo_workout\"", lines.front()) << what;
            lines.erase(lines.begin());
        }
        if (p.sent == nullptr) {
            EXPECT_TRUE(lines.empty()) << what << ": " << (lines.empty() ? "" : lines.front());
        } else {
            EXPECT_EQ(std::vector<std::string>{p.sent}, lines) << what;
        }
    }
}

TEST_F(MenuMoviesTest, FontHoldsThePrintableCellsOfTheDebugFont) {
    const tooltest::run_result run = tooltest::RunHalctool("vfd dump ui.vfd", dir);
    ASSERT_EQ(0, run.Status) << run.Err;
    // Version 3, 16 pixels, one page, the 95 printable characters.
    EXPECT_EQ(0u, run.Out.rfind("vfd 3 16 1 95 0\npage 0 ui_font.png\n", 0)) << run.Out.substr(0, 80);
    // 'A' (65) is cell 1 of the sheet's third row of 32 cells of 8 x 16 on
    // 256 x 128: s 8/256 .. 16/256, t 32/128 .. 48/128; '~' (126) cell 30 of
    // the fourth row.
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 65 0 0.03125 0.25 0.0625 0.375 -2 -2 8 16\n"));
    EXPECT_NE(std::string::npos, run.Out.find("\nglyph 126 0 0.9375 0.375 0.96875 0.5 -2 -2 8 16\n"));
    EXPECT_EQ(std::string::npos, run.Out.find("\nglyph 127 "));
}

}  // namespace
