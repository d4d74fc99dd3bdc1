#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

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

const std::string kNoDisplay = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME=/tmp";

}  // namespace

TEST(FitnessProgramTest, HeadlessRunOfThreeFramesEndsNormally) {
    Result r = RunFitness("--headless --frames 3", kNoDisplay);
    EXPECT_EQ(0, r.status) << r.output;
}

TEST(FitnessProgramTest, WindowedRunEndsNormallyWithOrWithoutDisplay) {
    // A dummy video driver gives a window nobody sees; no driver and no
    // display named runs like headless.
    for (const std::string& environment :
         {kNoDisplay, std::string("env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=/tmp")}) {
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

TEST(FitnessProgramTest, BadOptionIsRefused) {
    Result r = RunFitness("--tv secam");
    EXPECT_NE(0, r.status);
    EXPECT_NE(226, r.status);
    EXPECT_NE(std::string::npos, r.output.find("--tv")) << r.output;
}

TEST(FitnessProgramTest, FatalErrorEndsWith226AndItsMessage) {
    Result r = RunFitness("--headless --frames 3", kNoDisplay + " HALC_FORCE_FATAL=1");
    EXPECT_EQ(226, r.status);
    EXPECT_NE(std::string::npos, r.output.find("Forced fatal error")) << r.output;
}
