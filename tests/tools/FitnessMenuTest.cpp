// The demo disc's menus driven by the remote through a headless run: the
// main menu, the options dialog and its OK, the workout list and its row,
// the workout, the results and the main menu again, read back in the trace's
// panel, bridge and event lines; then the slot the run saved on its own flash
// folder, where the results screen booked the workout that ran. One run serves
// both: it is the longest a test makes under the sanitizers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

// The texts of the trace's lines, without frame and thread.
std::vector<std::string> MenuTraceTexts(const std::string& text) {
    std::vector<std::string> texts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string frame;
        std::string thread;
        fields >> frame >> thread;
        std::string rest;
        std::getline(fields >> std::ws, rest);
        texts.push_back(rest);
    }
    return texts;
}

// The results screen booked the workout through the game's result provider:
// the calendar entry finished, its record played once.
void ExpectTheWorkoutBooked(const std::filesystem::path& dir) {
    const tooltest::run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", dir);
    ASSERT_EQ(0, dump.Status) << dump.Err;
    const std::string entry = "              WorkoutId: string \"demo_workout\"\n"
                              "              Finished: bool true\n";
    EXPECT_NE(std::string::npos, dump.Out.find(entry)) << dump.Out;
    EXPECT_EQ(std::string::npos, dump.Out.find("Finished: bool false")) << dump.Out;
    const std::string record = "        PlayCount: s32 1\n"
                               "        WorkoutId: string \"demo_workout\"\n";
    EXPECT_NE(std::string::npos, dump.Out.find(record)) << dump.Out;
}

TEST(FitnessMenuTest, TheRemoteWalksTheMenusIntoTheWorkoutAndBackThroughItsResults) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_menu");
    const std::string trace = (dir / "t.txt").string();
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 3600 --input " + std::string(HALC_SOURCE_DIR) +
                                "/tests/data/ui/menu.txt --trace " + trace + " --nand '" + (dir / "nand").string() +
                                "' >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(0, WEXITSTATUS(raw));
    const std::vector<std::string> texts = MenuTraceTexts(tooltest::Slurp(trace));
    ExpectTheWorkoutBooked(dir);
    std::filesystem::remove_all(dir);

    // Each line starts with its text and comes after the one before.
    const std::vector<std::string> road = {
        "script onStateReady \"MainMenuState\"",
        "panel create 1 0 \"[ZKVesk]/menus/main.zwk\"",
        "panel loaded 1 1",
        "event PanelLoadCompleted",
        "bridge 1 send onMainMenuSelect \"options\"",
        "panel create 2 1 \"[ZKVesk]/menus/dialog.zwk\"",
        "bridge 2 send onDialogClose \"ok\"",
        "event ModalDialogClosed",
        "panel remove 2",
        "bridge 1 send onMainMenuSelect \"workouts\"",
        "panel create 3 0 \"[ZKVesk]/menus/workouts.zwk\"",
        "bridge 3 send onWorkoutChosen \"demo_workout\"",
        "ready WorkoutState",
        "ready MainMenuState",
        "panel create 4 0 \"[ZKVesk]/menus/results.zwk\"",
        "bridge 4 get \"currentWorkout\" -> \"demo_workout\"",
        "bridge 4 send onResultsDone \"done\"",
        "panel create 5 0 \"[ZKVesk]/menus/main.zwk\"",
        "exit",
    };
    std::vector<size_t> found;
    size_t at = 0;
    for (const std::string& step : road) {
        while (at < texts.size() && texts[at].rfind(step, 0) != 0) ++at;
        ASSERT_LT(at, texts.size()) << "no \"" << step << "\" in order";
        found.push_back(at++);
    }
    // The choice removes the main menu and the list (in the order the panel
    // walk meets them) before the workout is ready.
    const size_t chosen = found[11];
    const size_t workoutReady = found[12];
    for (const char* removal : {"panel remove 1", "panel remove 3"}) {
        size_t i = chosen;
        while (i < workoutReady && texts[i] != removal) ++i;
        EXPECT_LT(i, workoutReady) << removal;
    }
    // Nothing is pressed on the second main menu: no sixth panel.
    for (const std::string& text : texts) EXPECT_NE(0u, text.rfind("panel create 6 ", 0)) << text;

    // The UI's peaks at exit: within 3 MB and the 128 pages.
    size_t memory = 0;
    while (memory < texts.size() && texts[memory].rfind("ui memory ", 0) != 0) ++memory;
    ASSERT_LT(memory, texts.size());
    unsigned long bytes = 0;
    unsigned long pages = 0;
    ASSERT_EQ(2, std::sscanf(texts[memory].c_str(), "ui memory %lu %lu", &bytes, &pages)) << texts[memory];
    EXPECT_LE(bytes, 3ul * 1024 * 1024);
    EXPECT_LE(pages, 128ul);
}

}  // namespace
