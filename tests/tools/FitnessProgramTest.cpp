#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

struct Result {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs bin/fitness with the given arguments (and environment prefix).
Result RunFitness(const std::string& args, const std::string& environment = "") {
    std::string cmd = environment + " " + std::string(HALC_BINARY_DIR) + "/bin/fitness " + args + " 2>&1";
    Result result;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) {
        result.output += buffer.data();
    }
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string NoDisplay() { return "SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome(); }

}  // namespace

TEST(FitnessProgramTest, HeadlessRunOfThreeFramesEndsNormally) {
    Result r = RunFitness("--headless --frames 3", NoDisplay());
    EXPECT_EQ(0, r.status) << r.output;
}

TEST(FitnessProgramTest, WindowedRunEndsNormallyWithOrWithoutDisplay) {
    // A dummy video driver gives a window nobody sees; no driver and no
    // display named runs like headless.
    for (const std::string& environment :
         {NoDisplay(), "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + tooltest::OwnDataHome()}) {
        Result r = RunFitness("--frames 2", environment);
        EXPECT_EQ(0, r.status) << environment << "\n" << r.output;
    }
}

TEST(FitnessProgramTest, VersionAndHelp) {
    Result version = RunFitness("--version");
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("fitness 0.1.0\n", version.output);

    Result help = RunFitness("--help");
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.output.find("--headless"));
    EXPECT_NE(std::string::npos, help.output.find("--dump-frames"));
}

// The console's debug output: the memory start-up's lines around the static
// initialisers, only where HALC_OSREPORT sends them ("-": standard error).
TEST(FitnessProgramTest, DebugOutputGoesOnlyWhereNamed) {
    const std::string kStartUp =
        "START OSMemoryLayer::Init\nEND OSMemoryLayer::Init\nCalling static initializers...\nstatic initializers done\n";
    const std::filesystem::path report = tooltest::WorkFolder("osreport") / "report.txt";
    std::filesystem::remove(report);
    Result toFile = RunFitness("--version", "HALC_OSREPORT='" + report.string() + "'");
    EXPECT_EQ(0, toFile.status);
    EXPECT_EQ("fitness 0.1.0\n", toFile.output);
    EXPECT_EQ(kStartUp, tooltest::Slurp(report));

    Result toTerminal = RunFitness("--version", "HALC_OSREPORT=-");
    EXPECT_EQ(0, toTerminal.status);
    EXPECT_EQ(kStartUp + "fitness 0.1.0\n", toTerminal.output);
}

TEST(FitnessProgramTest, BadOptionIsRefused) {
    Result r = RunFitness("--tv secam");
    EXPECT_NE(0, r.status);
    EXPECT_NE(226, r.status);
    EXPECT_NE(std::string::npos, r.output.find("--tv")) << r.output;
}

TEST(FitnessProgramTest, FatalErrorEndsWith226AndItsMessage) {
    const auto start = std::chrono::steady_clock::now();
    Result r = RunFitness("--headless --frames 3", NoDisplay() + " HALC_FORCE_FATAL=1");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(226, r.status);
    EXPECT_NE(std::string::npos, r.output.find("Forced fatal error (HALC_FORCE_FATAL=1)\nCallStack_s(")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("CallStack_e: }")) << r.output;
    // Headless never waits for a person: a wait would last until the test's
    // timeout; the bound is loose so that a loaded machine cannot fail it.
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST(FitnessProgramTest, InAWindowTheFatalErrorScreenWaitsForHomeBA) {
    // A scripted remote holds Home and B and presses A on its frame 20; until
    // then the screen is shown, not printed.
    const std::string script = (tooltest::WorkFolder("fitness_fatal_screen") / "remote.txt").string();
    FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs("0 0 a\n10 0 home+b\n20 0 home+b+a\n", file);
    std::fclose(file);
    Result r = RunFitness("--frames 3 --input " + script, NoDisplay() + " HALC_FORCE_FATAL=1");
    std::remove(script.c_str());
    EXPECT_EQ(226, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("CallStack_s")) << r.output;
}
