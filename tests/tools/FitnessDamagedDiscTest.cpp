// Damaged files on a copy of the demo disc, played through the start-up
// skip presses: the start-up archive cut in half ends the run naming it; the
// main menu's movie cut in half is named on standard error, and the player
// sees the note that it cannot be read instead of a black screen; the demo
// workout's catalogue file with noise for its head is named on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

struct DamagedRun {
    int status = -1;
    std::string output;
    std::vector<std::string> texts;  // the trace's lines without frame and thread
    fs::path frames;
};

// A copy of the demo disc with `file` replaced by `damage` of its bytes.
fs::path DiscWithDamaged(const std::string& name, const std::string& file,
                         const std::function<std::string(const std::string&)>& damage) {
    const fs::path disc = fs::canonical(fs::path(HALC_BINARY_DIR) / "disc");
    const fs::path ownDisc = tooltest::WorkFolder(name) / "disc";
    fs::remove_all(ownDisc);  // a repeat in the same process finds the last copy
    fs::copy(disc, ownDisc, fs::copy_options::recursive);
    const std::string bytes = tooltest::Slurp(ownDisc / file);
    EXPECT_GT(bytes.size(), 16u) << file;
    tooltest::Spit(ownDisc / file, damage(bytes));
    return ownDisc;
}

// A copy of the demo disc with `file` cut to half its size.
fs::path DiscWithHalf(const std::string& name, const std::string& file) {
    return DiscWithDamaged(name, file, [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); });
}

// fitness --headless on the disc with the start-up skip presses; with
// `dump`, every frame is written (some 10 ms a frame).
DamagedRun RunOnDisc(const std::string& name, const fs::path& disc, int frames, bool dump) {
    const fs::path dir = tooltest::WorkFolder(name);
    DamagedRun run;
    run.frames = dir / "frames";
    fs::remove_all(run.frames);
    fs::create_directories(run.frames);
    const fs::path trace = dir / "t.txt", output = dir / "out.txt";
    const std::string command =
        "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
        std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --language 1 --frames " + std::to_string(frames) +
        " --input '" + HALC_SOURCE_DIR + "/tests/data/game/skip.txt' --data '" + disc.string() + "' --nand '" +
        (dir / "nand").string() + "' --trace '" + trace.string() + "'" +
        (dump ? " --dump-frames '" + run.frames.string() + "'" : std::string()) + " >'" + output.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = tooltest::Slurp(output);
    std::istringstream in(tooltest::Slurp(trace));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string frame, thread, rest;
        fields >> frame >> thread;
        std::getline(fields >> std::ws, rest);
        run.texts.push_back(rest);
    }
    return run;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts) {
        if (t == text) return true;
    }
    return false;
}

// Before, the archive was refused and the game sat on a black screen with
// nothing printed and status 0.
TEST(FitnessDamagedDiscTest, TheStartUpArchiveCutInHalfEndsTheRunNamingIt) {
    const fs::path disc = DiscWithHalf("damaged_definitions", "datafiles/definitions.dat");
    const DamagedRun run = RunOnDisc("damaged_definitions", disc, 600, false);
    EXPECT_EQ(226, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Cannot read [PP]/datafiles/definitions.dat")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("the game cannot go on without it")) << run.output;
    ASSERT_FALSE(run.texts.empty());
    EXPECT_EQ("mount [PP]/datafiles/definitions.dat 0", run.texts.back());
    fs::remove_all(disc.parent_path());
}

// Before, the movie answered "loading" for ever: no line, a black screen.
TEST(FitnessDamagedDiscTest, TheMainMenuCutInHalfIsNamedAndTheNoteShows) {
    const fs::path disc = DiscWithHalf("damaged_main_menu", "wii/UI/menus/main.zwk");
    const DamagedRun run = RunOnDisc("damaged_main_menu", disc, 530, true);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("the movie [ZKVesk]/menus/main.zwk cannot be loaded")) << run.output;
    bool noteTold = false;
    for (const std::string& t : run.texts) {
        noteTold = noteTold || (t.rfind("panel send ", 0) == 0 &&
                                t.find("\"message\" \"Dialog_menuUnreadable\" -> 0") != std::string::npos);
    }
    EXPECT_TRUE(noteTold);
    EXPECT_FALSE(Has(run.texts, "panel loaded 1 1"));
    // The note's box (menu 227..627 x 127..338; the picture is 640 x 456 with
    // the 854 x 480 stage from row 59) with its white text in its top rows.
    unsigned width = 0, height = 0;
    const std::vector<unsigned char> rgb = tooltest::ReadRgb(run.frames / "frame_00528.png", width, height);
    ASSERT_EQ(640u, width);
    ASSERT_EQ(456u, height);
    auto at = [&](double x, double y, int channel) {
        const unsigned px = unsigned(x * 640.0 / 854.0), py = unsigned(59.25 + 0.703125 * y);
        return int(rgb[(size_t(py) * width + px) * 3 + size_t(channel)]);
    };
    // The box's fill (#202830) beside the text, and black outside it.
    const int fill[3] = {0x20, 0x28, 0x30};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(fill[c], at(262, 250, c), 12) << c;
        EXPECT_LT(at(150, 250, c), 12) << c;
    }
    int glyphs = 0;
    for (int y = 135; y < 200; ++y) {
        for (int x = 240; x < 615; ++x) {
            const double luma = 0.299 * at(x, y, 0) + 0.587 * at(x, y, 1) + 0.114 * at(x, y, 2);
            glyphs += luma > 170 ? 1 : 0;
        }
    }
    EXPECT_GT(glyphs, 100);
    fs::remove_all(disc.parent_path());
}

// Before, the catalogue dropped the workout without a word: the workout
// list stood empty and nothing said why.
TEST(FitnessDamagedDiscTest, AWorkoutMetaFileWithANoisyHeadIsNamedOnce) {
    const fs::path disc =
        DiscWithDamaged("damaged_workout_meta", "common/Workouts/DemoWorkout/wo_meta.xml", [](std::string bytes) {
            unsigned x = 7;  // the first 60 bytes replaced by noise
            for (size_t i = 0; i < 60 && i < bytes.size(); ++i) bytes[i] = char((x = x * 1103515245u + 12345u) >> 16);
            return bytes;
        });
    const DamagedRun run = RunOnDisc("damaged_workout_meta", disc, 600, false);
    EXPECT_EQ(0, run.status) << run.output;
    const std::string line = "\"[WOP]/DemoWorkout/wo_meta.xml\" cannot be read; its workout is left out\n";
    const size_t at = run.output.find(line);
    EXPECT_NE(std::string::npos, at) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(line, at + line.size())) << run.output;  // once
    fs::remove_all(disc.parent_path());
}

}  // namespace
