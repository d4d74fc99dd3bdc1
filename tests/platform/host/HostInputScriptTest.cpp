// The --input file: console lines become timed actions, remote lines pass to
// the remotes' timeline at their own line numbers, bad console lines are
// refused naming their line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/HostInputScript.h"
#include "tests/support/TestFolder.h"

namespace {

using Kind = HostConsoleAction::Kind;
using Disc = HostConsoleAction::Disc;

TEST(HostInputScriptTest, ConsoleLinesBecomeActionsInFrameOrder) {
    const std::string text =
        "# remote and console on one clock\n"
        "0 0 none 0 0\n"
        "300 disc nodisk 120\n"
        "600 reset   # comment\n"
        "30 0 a\n"
        "  10 disc fatal 5 7\n"
        "600 power\n";
    HostInputScript script;
    std::string error;
    ASSERT_TRUE(HostParseInputScript(text, script, error)) << error;
    struct Row {
        long frame;
        Kind kind;
        Disc disc;
        int line;
    };
    // The two actions at frame 600 keep the order of their lines, reset (4) before power (7), so
    // sorting by frame must not swap equals.
    const Row expected[] = {
        {10, Kind::DiscError, Disc::Fatal, 6},   {15, Kind::DiscSpinUp, Disc::Fatal, 6},
        {22, Kind::DiscHealthy, Disc::Fatal, 6}, {300, Kind::DiscError, Disc::NoDisk, 3},
        {420, Kind::DiscSpinUp, Disc::NoDisk, 3}, {450, Kind::DiscHealthy, Disc::NoDisk, 3},
        {600, Kind::Reset, Disc::NoDisk, 4},      {600, Kind::Power, Disc::NoDisk, 7},
    };
    // Fatal on purpose: the loop below indexes script.actions by the table's size and would read
    // past the end if fewer actions came back.
    ASSERT_EQ(std::size(expected), script.actions.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].frame, script.actions[i].frame);
        EXPECT_EQ(expected[i].kind, script.actions[i].kind);
        // A reset or power action has no disc error to speak of, so the NoDisk in those two rows
        // is only filler and is not compared.
        if (expected[i].kind != Kind::Reset && expected[i].kind != Kind::Power) {
            EXPECT_EQ(expected[i].disc, script.actions[i].disc);
        }
        EXPECT_EQ(expected[i].line, script.actions[i].line);
    }
    // The remotes see their own lines where they stood; console lines blank.
    EXPECT_EQ("# remote and console on one clock\n0 0 none 0 0\n\n\n30 0 a\n\n\n", script.remoteText);
}

// Disc lines whose times overlap: the error begun last holds, so the earlier
// line's spin-up and recovery, due at or after its start, are dropped; lines
// that do not overlap keep all three steps. Each action "frame kind line"
// (E error, S spin-up, H healthy).
TEST(HostInputScriptTest, OverlappingDiscErrorsTheLaterOneHolds) {
    struct Row {
        const char* text;
        const char* actions;
    };
    const Row rows[] = {
        // Two retries: 600-610 spin 640, then 605-645 spin 675.
        {"600 disc retry 10\n605 disc retry 40\n", "600E1 605E2 645S2 675H2"},
        // The later one ends first: the earlier line's rest is gone all the same.
        {"600 disc nodisk 100\n610 disc retry 5 2\n", "600E1 610E2 615S2 617H2"},
        // Begun in the earlier line's spin-up, at the frame of its end.
        {"600 disc retry 10\n640 disc wrong 5\n", "600E1 610S1 640E2 645S2 675H2"},
        // The later line first in the file: order of time decides, not of lines.
        {"948 disc wrong 60\n984 disc nodisk 6\n900 disc retry 50\n",
         "900E3 948E1 984E2 990S2 1020H2"},
        // One after the other, no overlap: all six steps.
        {"100 disc retry 10 5\n200 disc nodisk 10 5\n", "100E1 110S1 115H1 200E2 210S2 215H2"},
        // Two errors begun in one frame: the later line holds.
        {"50 disc retry 10\n50 disc fatal 20\n", "50E1 50E2 70S2 100H2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        HostInputScript script;
        std::string error;
        ASSERT_TRUE(HostParseInputScript(row.text, script, error)) << error;
        std::string seen;
        for (const HostConsoleAction& a : script.actions) {
            // Anything that is neither an error nor a spin-up prints as H, which holds here
            // because the rows contain disc lines alone.
            const char kind = a.kind == Kind::DiscError ? 'E' : a.kind == Kind::DiscSpinUp ? 'S' : 'H';
            // Joining the steps into one string makes a missing, surplus or misplaced step show up
            // in a single comparison, with the whole sequence in the failure message.
            seen += (seen.empty() ? "" : " ") + std::to_string(a.frame) + kind + std::to_string(a.line);
        }
        EXPECT_EQ(row.actions, seen);
    }
}

// The spin-up falls N frames after the error and recovery SPIN frames after that, 30 when SPIN is
// left out: 300 + 5000 = 5300, then 5330. A SPIN of 0 still gives three actions, with spin-up and
// recovery both in frame 15 and in that order. These texts have no closing newline, so a last line
// without one must parse too.
TEST(HostInputScriptTest, EachDiscErrorAndTheDefaultSpinUp) {
    struct Row {
        const char* line;
        Disc disc;
        long spinUpAt;
        long healthyAt;
    };
    const Row rows[] = {
        {"0 disc nodisk 1", Disc::NoDisk, 1, 31},
        {"5 disc wrong 10 0", Disc::Wrong, 15, 15},
        {"5 disc retry 10 2", Disc::Retry, 15, 17},
        {"300 disc fatal 5000", Disc::Fatal, 5300, 5330},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        HostInputScript script;
        std::string error;
        ASSERT_TRUE(HostParseInputScript(row.line, script, error)) << error;
        ASSERT_EQ(3u, script.actions.size());
        EXPECT_EQ(Kind::DiscError, script.actions[0].kind);
        EXPECT_EQ(row.disc, script.actions[0].disc);
        EXPECT_EQ(Kind::DiscSpinUp, script.actions[1].kind);
        EXPECT_EQ(row.spinUpAt, script.actions[1].frame);
        EXPECT_EQ(Kind::DiscHealthy, script.actions[2].kind);
        EXPECT_EQ(row.healthyAt, script.actions[2].frame);
    }
}

// Messages are compared whole, so any change of wording in the parser has to be repeated here.
TEST(HostInputScriptTest, BadConsoleLinesAreRefusedNamingTheLine) {
    struct Row {
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"0 0 a\n-1 reset\n", "line 2: bad frame '-1'"},
        {"x power\n", "line 1: bad frame 'x'"},
        {"5 reset now\n", "line 1: 'reset' takes nothing after it"},
        {"5 disc\n", "line 1: expected FRAME disc nodisk|wrong|retry|fatal N [SPIN]"},
        {"5 disc nodisk\n", "line 1: expected FRAME disc nodisk|wrong|retry|fatal N [SPIN]"},
        {"5 disc nodisk 1 2 3\n", "line 1: expected FRAME disc nodisk|wrong|retry|fatal N [SPIN]"},
        {"\n\n5 disc open 10\n", "line 3: bad disc error 'open' (nodisk, wrong, retry or fatal)"},
        {"5 disc wrong 0\n", "line 1: bad frame count '0'"},
        {"5 disc wrong 1x\n", "line 1: bad frame count '1x'"},
        {"5 disc wrong 10 -3\n", "line 1: bad spin-up frame count '-3'"},
        {"99999999999 power\n", "line 1: bad frame '99999999999'"},
    };
    for (const Row& row : rows) {
        HostInputScript script;
        // Filled in before the call so that a parser which clears or partly writes its output
        // before finding the bad line is caught.
        script.remoteText = "kept";
        std::string error;
        EXPECT_FALSE(HostParseInputScript(row.text, script, error)) << row.text;
        EXPECT_EQ(row.message, error) << row.text;
        EXPECT_EQ("kept", script.remoteText) << "a refused file changes nothing";
    }
}

// The spin-up would fall at 2147483600 + 2147483647 = 4294967247, which wrapped to 32 bits is -49
// and would sort ahead of the error itself. The steps beyond the clock's end are left out instead,
// so the error is the one action and the disc does not recover.
TEST(HostInputScriptTest, ADiscErrorNearTheClocksEndNeverWrapsAround) {
    HostInputScript script;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("2147483600 disc fatal 2147483647\n", script, error)) << error;
    ASSERT_EQ(1u, script.actions.size());
    EXPECT_EQ(2147483600, script.actions[0].frame);
}

TEST(HostInputScriptTest, LoadsAFileAndNamesItInErrors) {
    const TestFolder folder("host_input_script");
    // The same path is written twice below. Each stream sits in its own block so that it is
    // closed, and its text flushed, before the file is loaded.
    const std::string path = folder.Path("input.txt");
    {
        std::ofstream out(path);
        out << "600 reset\n";
    }
    HostInputScript script;
    std::string error;
    ASSERT_TRUE(HostLoadInputScript(path, script, error)) << error;
    ASSERT_EQ(1u, script.actions.size());
    EXPECT_EQ(Kind::Reset, script.actions[0].kind);

    // A file that cannot be read has no line to name, so the message holds the path alone; a parse
    // error below gets the path put in front of its line number.
    EXPECT_FALSE(HostLoadInputScript(path + ".missing", script, error));
    EXPECT_EQ("cannot read " + path + ".missing", error);
    {
        // Opening the stream again truncates the file, so the earlier reset line is gone and the
        // bad line is the second one.
        std::ofstream out(path);
        out << "1 power\n2 disc soon 3\n";
    }
    EXPECT_FALSE(HostLoadInputScript(path, script, error));
    EXPECT_EQ(path + ": line 2: bad disc error 'soon' (nodisk, wrong, retry or fatal)", error);
}

}  // namespace

namespace {

// Camera lines share the clock and the sorting of the other console lines: the attach at frame 0
// comes first but keeps its own line number, 2. Both lines are blanked in the remotes' text,
// leaving two bare newlines.
TEST(HostInputScriptCameraTest, CameraLinesAndTheirRefusals) {
    HostInputScript script;
    std::string error;
    ASSERT_TRUE(HostParseInputScript("2000 camera unplug 0\n0 camera attach 1\n", script, error)) << error;
    ASSERT_EQ(2u, script.actions.size());
    EXPECT_EQ(0, script.actions[0].frame);
    EXPECT_EQ(Kind::CameraAttach, script.actions[0].kind);
    EXPECT_EQ(1, script.actions[0].port);
    EXPECT_EQ(2, script.actions[0].line);
    EXPECT_EQ(2000, script.actions[1].frame);
    EXPECT_EQ(Kind::CameraUnplug, script.actions[1].kind);
    EXPECT_EQ(0, script.actions[1].port);
    EXPECT_EQ("\n\n", script.remoteText);

    struct Row {
        const char* text;
        const char* message;
    };
    // An unknown verb such as plug gets the usage message, unlike an unknown disc error, which is
    // quoted. The port is checked by itself and must be 0 or 1.
    const Row rows[] = {
        {"5 camera attach\n", "line 1: expected FRAME camera attach|unplug PORT"},
        {"5 camera plug 0\n", "line 1: expected FRAME camera attach|unplug PORT"},
        {"5 camera attach 0 1\n", "line 1: expected FRAME camera attach|unplug PORT"},
        {"5 camera attach 2\n", "line 1: bad camera port '2' (0 or 1)"},
        {"5 camera unplug -1\n", "line 1: bad camera port '-1' (0 or 1)"},
        {"x camera attach 0\n", "line 1: bad frame 'x'"},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(HostParseInputScript(row.text, script, error)) << row.text;
        EXPECT_EQ(row.message, error) << row.text;
    }
}

}  // namespace
