// The headless game run as a person starts it, read back through its trace:
// the start-up chain (its screens skipped with A as soon as they take it),
// the loader's work on its own thread, then the script's update in every
// frame after start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

struct TraceLine {
    unsigned long frame;
    std::string thread;
    std::string text;
};

std::vector<TraceLine> ReadTrace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        TraceLine t;
        std::istringstream fields(line);
        fields >> t.frame >> t.thread;
        std::getline(fields >> std::ws, t.text);
        lines.push_back(t);
    }
    return lines;
}

// Index of the first line at or after from with this text (and thread when
// given); lines.size() when there is none.
size_t Find(const std::vector<TraceLine>& lines, size_t from, const std::string& text, const char* thread = nullptr) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].text == text && (thread == nullptr || lines[i].thread == thread)) return i;
    }
    return lines.size();
}

TEST(FitnessTraceTest, HeadlessRunShowsTheStartUpChainThenTheScriptEveryFrame) {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_trace");
    const std::string trace = (dir / "t.txt").string();
    const std::string command = "cd " + dir.string() + " && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
                                std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 1800 --input " + std::string(HALC_SOURCE_DIR) +
                                "/tests/data/game/skip.txt --trace " + trace + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::vector<TraceLine> lines = ReadTrace(tooltest::Slurp(trace));
    ASSERT_FALSE(lines.empty());

    size_t at = Find(lines, 0, "create StartupState", "main");
    ASSERT_EQ(0u, at);
    at = Find(lines, at, "initasync ApplicationLoaderState", "Loader");
    ASSERT_LT(at, lines.size());
    const std::vector<std::string> mounts = {
        "mount [PP]/datafiles/definitions.dat 1", "mount [PP]/datafiles/woDefinitions.dat 0",
        "mount [PP]/datafiles/Fonts.dat 0",       "mount [PP]/datafiles/MainMenu.dat 0",
        "mount [PP]/datafiles/Overlays.dat 0",    "mount [PP]/datafiles/InGame.dat 0",
    };
    for (const std::string& mount : mounts) {
        ++at;
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(mount, lines[at].text);
        EXPECT_EQ("Loader", lines[at].thread);
    }
    ++at;
    ASSERT_LT(at, lines.size());
    // The start-up slot; the default flash folder may hold saved slots.
    EXPECT_EQ(0u, lines[at].text.rfind("profile ", 0)) << lines[at].text;
    EXPECT_EQ("Loader", lines[at].thread);
    ++at;
    ASSERT_LT(at, lines.size());
    EXPECT_EQ("script initStateMachine \"MainMenuState\" \"\"", lines[at].text);  // the script came from the archive
    EXPECT_EQ("Loader", lines[at].thread);

    const size_t ready = Find(lines, at, "ready MainMenuState", "main");
    ASSERT_LT(ready, lines.size());
    const size_t complete = Find(lines, ready, "startup-complete", "main");
    ASSERT_EQ(ready + 1, complete);
    const size_t exit = Find(lines, complete, "exit", "main");
    ASSERT_LT(exit, lines.size());
    EXPECT_EQ(1800u, lines[exit].frame);

    // One "script update" per frame from the one after start-up to the last.
    std::map<unsigned long, int> updates;
    for (size_t i = complete; i < exit; ++i) {
        if (lines[i].text == "script update") ++updates[lines[i].frame];
    }
    for (unsigned long frame = lines[complete].frame + 1; frame < 1800; ++frame) {
        EXPECT_EQ(1, updates[frame]) << "frame " << frame;
    }
    EXPECT_EQ(size_t(lines[exit].frame - lines[complete].frame - 1), updates.size());
    // The five pushes of the start-up chain are heard at the first event tick,
    // right after the first script update, each by the script's listener
    // (whose calls and what they do follow its event).
    const size_t firstUpdate = Find(lines, complete, "script update");
    const size_t secondUpdate = Find(lines, firstUpdate + 1, "script update");
    ASSERT_LT(secondUpdate, lines.size());
    std::vector<std::string> heard;
    for (size_t i = firstUpdate + 1; i < secondUpdate; ++i) {
        if (lines[i].text.rfind("event ", 0) == 0) heard.push_back(lines[i].text);
    }
    EXPECT_EQ(std::vector<std::string>(5, "event GameStateInitComplete"), heard);
    EXPECT_EQ("event GameStateInitComplete", lines[firstUpdate + 1].text);
    // The taps, at the centre of the main menu where it has no button, move it
    // on to no other state: no other event than the menu's load report.
    size_t events = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FALSE(i > complete && lines[i].text.rfind("create ", 0) == 0) << lines[i].text;
        events += lines[i].text.rfind("event ", 0) == 0 && lines[i].text != "event PanelLoadCompleted" ? 1 : 0;
    }
    EXPECT_EQ(5u, events);
    size_t initCount = 0;
    for (const TraceLine& l : lines) initCount += l.text.rfind("script initStateMachine", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1u, initCount);
}

TEST(FitnessTraceTest, UnwritableTraceIsRefused) {
    const std::string command = "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --frames 1 --trace /nonexistent/dir/t.txt >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(1, WEXITSTATUS(raw));
}

}  // namespace
