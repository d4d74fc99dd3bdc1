// The start-up chain of a headless run driven by --input files: the screens
// in order, each state's steps, the strap reminder's own length when nothing
// is pressed, a reset and a power-off from the file or from SIGTERM, also in
// a disc error during a load, and a bad input line refused before anything
// is written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"

namespace {

struct StartupTraceLine {
    unsigned long frame = 0;
    std::string thread;
    std::string text;
};

struct StartupRun {
    int status = -1;
    std::vector<StartupTraceLine> trace;
    std::string output;
    bool traceWritten = false;
};

std::string StartupInput(const char* name) { return std::string(HALC_SOURCE_DIR) + "/tests/data/game/" + name; }

// fitness --headless with arguments; prefix goes before the program (for
// example "timeout ...").
StartupRun RunStartup(const std::string& arguments, const std::string& prefix = "") {
    const std::filesystem::path dir = tooltest::WorkFolder("fitness_startup");
    const std::filesystem::path trace = dir / "t.txt", output = dir / "out.txt";
    std::filesystem::remove(trace);
    const std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy " + tooltest::OwnDataHome() + " " +
                                prefix + " " + std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --trace '" +
                                trace.string() + "' " + arguments + " >'" + output.string() + "' 2>&1";
    StartupRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = tooltest::Slurp(output);
    run.traceWritten = std::filesystem::exists(trace);
    std::istringstream in(run.traceWritten ? tooltest::Slurp(trace) : std::string());
    for (std::string line; std::getline(in, line);) {
        StartupTraceLine t;
        std::istringstream fields(line);
        fields >> t.frame >> t.thread;
        std::getline(fields >> std::ws, t.text);
        run.trace.push_back(t);
    }
    std::filesystem::remove(trace);
    std::filesystem::remove(output);
    return run;
}

// Index of the first line at or after from with this text; size() if none.
size_t FindLine(const std::vector<StartupTraceLine>& trace, size_t from, const std::string& text) {
    for (size_t i = from; i < trace.size(); ++i) {
        if (trace[i].text == text) return i;
    }
    return trace.size();
}

TEST(FitnessStartupTest, SkippedWithAEveryThirtyFramesTheChainRunsInOrder) {
    // The chain ends near frame 515 (the logo's video plays its two seconds);
    // the trace test runs the same file to 1800.
    const StartupRun run = RunStartup("--frames 600 --input " + StartupInput("skip.txt"));
    ASSERT_EQ(0, run.status) << run.output;
    size_t at = 0;
    for (const char* state : {"StartupState", "InstallerState", "LogoState", "ApplicationLoaderState"}) {
        SCOPED_TRACE(state);
        const std::string name = state;
        at = FindLine(run.trace, at, "create " + name);
        ASSERT_LT(at, run.trace.size());
        at = FindLine(run.trace, at, "initasync " + name);
        ASSERT_LT(at, run.trace.size());
        EXPECT_EQ("Loader", run.trace[at].thread);
        at = FindLine(run.trace, at, "ready " + name);
        ASSERT_LT(at, run.trace.size());
        at = FindLine(run.trace, at, "pop " + name);
        ASSERT_LT(at, run.trace.size());
    }
    const size_t ready = FindLine(run.trace, at, "ready MainMenuState");
    ASSERT_LT(ready, run.trace.size());
    const size_t complete = FindLine(run.trace, ready, "startup-complete");
    ASSERT_LT(complete, run.trace.size());
    // Skipped: the reminder went at the first A past its 1.5 s, long before
    // its own 21 s; the pictures at their first A past 1 s each.
    const size_t strapGone = FindLine(run.trace, 0, "pop StartupState");
    // A at 90 is before 1.5 s of the reminder, A at 120 after: half a second
    // of fading out.
    EXPECT_NEAR(151.0, double(run.trace[strapGone].frame), 2.0);
    EXPECT_LT(run.trace[complete].frame, 600u);
}

TEST(FitnessStartupTest, UntouchedTheStrapReminderStaysTwentyOneSeconds) {
    const StartupRun run = RunStartup("--frames 1300");
    ASSERT_EQ(0, run.status) << run.output;
    const size_t ready = FindLine(run.trace, 0, "ready StartupState");
    const size_t gone = FindLine(run.trace, 0, "pop StartupState");
    ASSERT_LT(gone, run.trace.size());
    ASSERT_LT(ready, gone);
    // 21 s at 60 frames a second from its first update.
    EXPECT_NEAR(1260.0, double(run.trace[gone].frame - run.trace[ready].frame), 3.0);
}

TEST(FitnessStartupTest, ResetAtFrameSixHundredRestarts) {
    const StartupRun run = RunStartup("--frames 700 --input " + StartupInput("reset.txt"));
    EXPECT_EQ(3, run.status) << run.output;
    const size_t restart = FindLine(run.trace, 0, "osexit restart");
    ASSERT_LT(restart, run.trace.size());
    EXPECT_GE(run.trace[restart].frame, 600u);
    EXPECT_LT(run.trace[restart].frame, 610u);
}

TEST(FitnessStartupTest, PowerFromTheFileAndFromSigtermSwitchesOff) {
    const std::filesystem::path input = tooltest::WorkFolder("fitness_startup_power") / "power.txt";
    tooltest::Spit(input, "120 power\n");
    const StartupRun fromFile = RunStartup("--frames 400 --input '" + input.string() + "'");
    EXPECT_EQ(0, fromFile.status) << fromFile.output;
    const size_t off = FindLine(fromFile.trace, 0, "osexit shutdown");
    ASSERT_LT(off, fromFile.trace.size());
    EXPECT_LT(fromFile.trace[off].frame, 130u);

    // No frame limit: only the signal ends the run (killed 2 minutes later
    // when it does not). It is sent once the run has traced its first line,
    // so its handler is in place: a fixed delay could fall inside a slow,
    // loaded start-up, and the default action would end the run.
    const StartupRun signalled = RunStartup(
        "", "sh -c 'timeout --preserve-status -k 120 -s TERM 3600 \"$@\" & p=$!; n=0; "
            "while [ ! -s t.txt ] && [ $n -lt 3000 ]; do sleep 0.1; n=$((n+1)); done; kill -TERM $p; wait $p' sh");
    EXPECT_EQ(0, signalled.status) << signalled.output;
    EXPECT_LT(FindLine(signalled.trace, 0, "osexit shutdown"), signalled.trace.size());
}

// The lines of an input file up to and with `lastFrame`, then `more`.
std::string InputUpTo(const std::filesystem::path& file, long lastFrame, const std::string& more) {
    std::istringstream in(tooltest::Slurp(file));
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long frame = 0;
        if (fields >> frame && frame <= lastFrame) kept += line + "\n";
    }
    return kept + more;
}

// A disc error that lands while the Loader reads a state's data (the
// application loader's after the start-up's taps, the workout's after the
// menus' road): RESET or POWER in the error screen ends the program; when the
// disc comes back instead, the load finishes.
TEST(FitnessStartupTest, ADiscErrorDuringALoadEndsByResetOrPowerOrTheLoadFinishes) {
    const std::string source = std::string(HALC_SOURCE_DIR) + "/tests/data/";
    const std::filesystem::path input = tooltest::WorkFolder("fitness_startup_disc_load") / "in.txt";
    struct Row {
        const char* state;
        std::string input;
        int frames;
        int status;
        const char* end;  // the trace line that shows how the run ended
        bool loaded;
    };
    const Row rows[] = {
        {"ApplicationLoaderState",
         InputUpTo(source + "game/skip-startup.txt", 510, "511 disc fatal 100000\n520 reset\n"), 700, 3,
         "osexit restart", false},
        {"ApplicationLoaderState", InputUpTo(source + "game/skip-startup.txt", 510, "511 disc nodisk 40\n"), 700, 0,
         "startup-complete", true},
        {"WorkoutState", InputUpTo(source + "ui/menu.txt", 1021, "1021 disc fatal 100000\n1034 power\n"), 1400, 0,
         "osexit shutdown", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input.substr(row.input.rfind('\n', row.input.size() - 2) + 1));
        tooltest::Spit(input, row.input);
        const StartupRun run = RunStartup(
            "--frames " + std::to_string(row.frames) + " --input '" + input.string() + "'", "timeout -k 10 600");
        EXPECT_EQ(row.status, run.status) << run.output;
        const std::string name = row.state;
        const size_t loading = FindLine(run.trace, 0, "initasync " + name);
        ASSERT_LT(loading, run.trace.size()) << run.output;
        // The error screen came up while the state was loading.
        size_t error = loading;
        while (error < run.trace.size() && run.trace[error].text.rfind("dvd-error ", 0) != 0) ++error;
        ASSERT_LT(error, run.trace.size()) << run.output;
        const size_t ready = FindLine(run.trace, loading, "ready " + name);
        EXPECT_LT(error, ready);
        EXPECT_EQ(row.loaded, ready < run.trace.size());
        EXPECT_LT(FindLine(run.trace, error, row.end), run.trace.size()) << run.output;
    }
}

TEST(FitnessStartupTest, ABadInputLineIsRefusedNamingItBeforeAnythingIsWritten) {
    const std::filesystem::path input = tooltest::WorkFolder("fitness_startup_bad") / "bad.txt";
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"0 0 a\n10 disc gone 5\n", "line 2: bad disc error 'gone'"},
        {"# remote\n\n5 7 a\n", "line 3: bad channel '7' (0..3)"},
    };
    for (const Row& row : rows) {
        tooltest::Spit(input, row.text);
        const StartupRun run = RunStartup("--frames 10 --input '" + input.string() + "'");
        EXPECT_EQ(2, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("--input " + input.string())) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(row.message)) << run.output;
        EXPECT_FALSE(run.traceWritten);
    }
}

}  // namespace
