// A state-machine script that leaves the game for the system menu's data
// management or settings screen: the run ends after that update with the
// exit's status, and the trace's last line names the exit. The disc is the
// demo disc with the start-up archive packed again around our own script.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A copy of the demo disc (the disc layer opens no links) whose
// datafiles/definitions.dat holds only `script` as wii/Scripts/stateMachine.lua.
fs::path DiscWithScript(const std::string& name, const std::string& script) {
    const fs::path disc = fs::canonical(fs::path(HALC_BINARY_DIR) / "disc");
    const fs::path root = tooltest::WorkFolder(name);
    const fs::path ownDisc = root / "disc";
    fs::remove_all(ownDisc);  // a repeat in the same process finds the last copy
    fs::copy(disc, ownDisc, fs::copy_options::recursive);
    fs::remove(ownDisc / "datafiles" / "definitions.dat");
    const fs::path sources = root / "definitions";
    fs::create_directories(sources / "wii" / "Scripts");
    tooltest::Spit(sources / "wii" / "Scripts" / "stateMachine.lua", script);
    const tooltest::run_result packed =
        tooltest::RunHalctool("dat create " + sources.string() + " " + (ownDisc / "datafiles" / "definitions.dat").string(),
                              root);
    EXPECT_EQ(0, packed.Status) << packed.Err;
    return ownDisc;
}

// The texts of the trace's lines, without frame and thread.
std::vector<std::string> TraceTexts(const std::string& text) {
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

TEST(FitnessScriptExitTest, DataManagementAndSettingsEndTheRunWithTheirStatus) {
    const struct {
        const char* native;
        int status;
        const char* traced;
    } cases[] = {
        {"LotGotoDataManagement", 5, "osexit datamanager"},
        {"GotoCalendar", 6, "osexit setting"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(
                                       "updates = 0\n"
                                       "function init() end\n"
                                       "function initStateMachine() end\n"
                                       "function isWorkoutRunning() return false end\n"
                                       "function update()\n"
                                       "    updates = updates + 1\n"
                                       "    if updates == 5 then ") +
                                   c.native + "() end\nend\n";
        const fs::path disc = DiscWithScript(std::string("script_exit_") + c.native, script);
        const fs::path trace = disc.parent_path() / "t.txt";
        const std::string command = "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
                                    std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames 720 --input " +
                                    std::string(HALC_SOURCE_DIR) + "/tests/data/game/skip-startup.txt --data " +
                                    disc.string() + " --trace " + trace.string() + " >/dev/null 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.native;
        EXPECT_EQ(c.status, WEXITSTATUS(raw)) << c.native;
        const std::vector<std::string> texts = TraceTexts(tooltest::Slurp(trace));
        ASSERT_GE(texts.size(), 3u) << c.native;
        EXPECT_EQ(c.traced, texts.back());
        // The fifth update was the last thing the frames did; the shutdown
        // (Exit, popping the states) follows it.
        int updates = 0;
        for (const std::string& text : texts) updates += text == "script update" ? 1 : 0;
        EXPECT_EQ(5, updates) << c.native;
        size_t exitAt = 0;
        while (exitAt < texts.size() && texts[exitAt] != "exit") ++exitAt;
        ASSERT_LT(exitAt, texts.size()) << c.native;
        ASSERT_GT(exitAt, 0u);
        EXPECT_EQ("script update", texts[exitAt - 1]) << c.native;
    }
}

}  // namespace
