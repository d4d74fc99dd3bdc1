// halctool zwk as a user runs it: building the static menu, its dump and
// run against their goldens, the texture movie's known bytes, bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;
using tooltest::Slurp;
using tooltest::Spit;

// Drives halctool's zwk commands from the command line and checks exit statuses, printed text and
// the bytes of the movies written. Most tests write a small XML movie into the folder Work names,
// build it through Halc, then dump it, run it or read it back; others assemble or alter movie
// bytes to get input the builder does not give. Work has to name the same folder on each call,
// because one call writes a file that a later command reads. Status 0 is success, 1 is refused
// input with a message on stderr, and 2 is a wrong command line.
std::filesystem::path Work() { return tooltest::WorkFolder("zwk_tool_test"); }
run_result Halc(const std::string& arguments) { return tooltest::RunHalctool(arguments, Work()); }
// Halc runs the tool in the work folder, so test data is named from the source folder. Callers put
// the path in single quotes on a command line, which keeps spaces in it harmless.
std::string Data(const std::string& name) { return std::string(HALC_SOURCE_DIR) + "/tests/data/swf/" + name; }

// Leaves menu.zwk in the work folder for later commands and returns its bytes. It checks with
// EXPECT because ASSERT can only be used in functions returning void, so a failed build is
// reported and the caller still goes on.
std::string BuildMenu() {
    const run_result built = Halc("zwk build '" + Data("static_menu.xml") + "' menu.zwk");
    EXPECT_EQ(built.Status, 0) << built.Err;
    return Slurp(Work() / "menu.zwk");
}

TEST(ZwkToolTest, TextureMovieIsTheKnownEightySixBytes) {
    const run_result r = Halc("zwk texmovie t 1 1");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The four bytes after the version 0x08 are the file's own length, little-endian: 0x56 is 86.
    const unsigned char expected[] = {
        0x4b, 0x57, 0x5a, 0x08, 0x56, 0x00, 0x00, 0x00, 0x30, 0x0a, 0x00, 0xa0, 0x00, 0x0c, 0x01, 0x00, 0xbf, 0x3f,
        0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x74, 0x00, 0xbf, 0x00, 0x28, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x30, 0x0a, 0x00, 0xa0, 0x02, 0x41, 0xff, 0xff, 0xd9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00, 0x41,
        0x01, 0x00, 0xd9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x20, 0x14, 0xca, 0x29, 0x68, 0x59, 0xa3, 0x66,
        0x82, 0x9a, 0x2a, 0x00, 0x86, 0x06, 0x02, 0x01, 0x00, 0x02, 0x00, 0x20, 0x40, 0x00};
    // The movie arrives on stdout as raw bytes. The length is passed because the data holds zero
    // bytes, at which a plain C string would end.
    EXPECT_EQ(r.Out, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(ZwkToolTest, StaticMenuDumpsAndRunsAsItsGoldens) {
    const std::string first = BuildMenu();
    EXPECT_EQ(BuildMenu(), first);  // identical bytes per input
    const run_result dump = Halc("zwk dump menu.zwk");
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out, Slurp(Data("static_menu.dump.txt")));
    const run_result run = Halc("zwk run menu.zwk --frames 5");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("static_menu.run5.txt")));
}

TEST(ZwkToolTest, RunPrintsFrameScriptTraces) {
    // CDATA lets the script use < without the XML reader taking it for a tag.
    Spit(Work() / "trace.xml",
         "<movie name=\"t\" width=\"32\" height=\"24\" fps=\"30\"><script><![CDATA["
         "var s = 0; for (var i = 0; i < 5; i++) { s = s + i; } trace(\"sum \" + s); trace(s / 4 < 2.5);"
         "]]></script></movie>");
    const run_result built = Halc("zwk build trace.xml trace.zwk");
    ASSERT_EQ(built.Status, 0) << built.Err;
    const run_result run = Halc("zwk run trace.zwk --frames 2");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::size_t first = run.Out.find("frame 1 ");
    const std::size_t second = run.Out.find("frame 2 ");
    ASSERT_NE(second, std::string::npos) << run.Out;
    // Takes just the lines between the end of frame 1's line and the start of frame 2's. The loop
    // adds 0 + 1 + 2 + 3 + 4 = 10, and 10 / 4 is exactly 2.5, so "less than 2.5" is false; integer
    // division would give 2 and print true.
    EXPECT_EQ(run.Out.substr(run.Out.find('\n', first) + 1, second - run.Out.find('\n', first) - 1),
              "  trace sum 10\n  trace false\n");
}

// Frame 1 waits for its texture: 7 (still loading) until the texture is
// in, and the run goes on.
TEST(ZwkToolTest, WaitingResourcesAnswerSevenUntilTheyAreIn) {
    // Called for the menu.zwk it leaves behind; the returned bytes are not needed here.
    BuildMenu();
    // With --wait 2 the first two frames answer 7 and the third 0, so four frames show both the
    // wait and its end.
    const run_result run = Halc("zwk run menu.zwk --frames 4 --wait 2 --calls");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // rfind from position 0 can only match at the very start, so this also says that nothing is
    // printed before frame 1.
    EXPECT_EQ(run.Out.rfind("frame 1 status 7 ", 0), 0u) << run.Out.substr(0, 200);
    EXPECT_NE(run.Out.find("frame 2 status 7 "), std::string::npos);
    EXPECT_NE(run.Out.find("frame 3 status 0 "), std::string::npos);
    // Nothing is drawn while frame 1 waits.
    EXPECT_GT(run.Out.find("PC_SI_BeginRendering"), run.Out.find("frame 3 "));
}

// Thirty-three clips side by side: "setinputtexttype" walks them all
// (none shows a variable, so it answers 0) and the movie plays on.
TEST(ZwkToolTest, InputTextTypeOverThirtyThreeSiblingClipsPlaysOn) {
    std::string xml = "<movie name=\"clips\" width=\"64\" height=\"64\" fps=\"30\">";
    for (int i = 0; i < 33; ++i) {
        xml += "<clip name=\"c" + std::to_string(i) + "\"><rect w=\"4\" h=\"4\" fill=\"#FF0000FF\"/></clip>";
    }
    // trace prints the value fscommand2 returns, which is how the answer 0 gets into the output
    // checked below.
    xml += "<script>trace(fscommand2(\"setinputtexttype\", \"label\", \"Numeric\"));</script></movie>";
    Spit(Work() / "clips.xml", xml);
    const run_result built = Halc("zwk build clips.xml clips.zwk");
    ASSERT_EQ(built.Status, 0) << built.Err;
    const run_result run = Halc("zwk run clips.zwk --frames 2");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("  trace 0\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("frame 2 status 0 "), std::string::npos) << run.Out;
    // Through the middleware's player too: it loads and ticks.
    const run_result vesk = Halc("vesk run clips.zwk --frames 2");
    ASSERT_EQ(vesk.Status, 0) << vesk.Err;
    EXPECT_NE(vesk.Out.find("load 0\n"), std::string::npos) << vesk.Out;
    EXPECT_NE(vesk.Out.find("frame 2 tick 0 render 0\n"), std::string::npos) << vesk.Out;
}

TEST(ZwkToolTest, BadInputExitsOneWithOneLine) {
    const std::string menu = BuildMenu();
    // Each XML file here breaks one thing: script syntax, an element name, a font that no element
    // declares, a colour that is not in # form, and the XML itself.
    Spit(Work() / "script.xml", "<movie width=\"10\" height=\"10\"><script>trace(1;</script></movie>");
    Spit(Work() / "unknown.xml", "<movie width=\"10\" height=\"10\"><circle/></movie>");
    Spit(Work() / "nofont.xml", "<movie width=\"10\" height=\"10\"><text font=\"x\" w=\"1\" h=\"1\"/></movie>");
    Spit(Work() / "badcolor.xml", "<movie width=\"10\" height=\"10\"><rect w=\"1\" h=\"1\" fill=\"red\"/></movie>");
    Spit(Work() / "broken.xml", "<movie width=\"10\"");
    Spit(Work() / "cut.zwk", menu.substr(0, 300));
    // Cut after the header, its declared length kept: refused, not waiting for ever.
    Spit(Work() / "header.zwk", menu.substr(0, 21));
    std::string wrongVersion = menu;
    // Byte 3 of the header is the version, after the three signature letters; the builder writes 8
    // there.
    wrongVersion[3] = 9;
    Spit(Work() / "v9.zwk", wrongVersion);
    Spit(Work() / "empty.zwk", "");
    for (const std::string& command :
         {std::string("zwk build script.xml out.zwk"), std::string("zwk build unknown.xml out.zwk"),
          std::string("zwk build nofont.xml out.zwk"), std::string("zwk build badcolor.xml out.zwk"),
          std::string("zwk build broken.xml out.zwk"), std::string("zwk build missing.xml out.zwk"),
          std::string("zwk dump cut.zwk"), std::string("zwk dump empty.zwk"), std::string("zwk run v9.zwk --frames 1"),
          std::string("zwk run header.zwk --frames 3"),
          std::string("zwk run missing.zwk --frames 1"), std::string("zwk texmovie t 0 1")}) {
        // Whatever stage refuses the input, the user gets status 1 and a single line on stderr.
        const run_result r = Halc(command);
        EXPECT_EQ(r.Status, 1) << command << "\n" << r.Out << r.Err;
        EXPECT_EQ(tooltest::Lines(r.Err), 1) << command << "\n" << r.Err;
    }
    // These are mistakes in the command line, not in a file: no subcommand, no --frames, a frame
    // count that is not a number, no file to dump. They answer 2 to stay distinct from refused
    // input.
    for (const std::string& command : {std::string("zwk"), std::string("zwk run menu.zwk"),
                                       std::string("zwk run menu.zwk --frames x"), std::string("zwk dump")}) {
        EXPECT_EQ(Halc(command).Status, 2) << command;
    }
}

TEST(ZwkToolTest, MutatedMenusNeverCrashTheDumpOrTheRun) {
    const std::string menu = BuildMenu();
    // A fixed seed makes every run try the same twelve mutants, so the index printed on failure is
    // enough to find the case again. The standard fixes this engine's sequence, and plain % is
    // used instead of a distribution, whose results may differ between libraries.
    std::mt19937 rng(24);
    for (int i = 0; i < 12; ++i) {
        std::string bytes = menu;
        // Flips one to four single bits at random places. In C++17 the right side of ^= is
        // evaluated first, so the bit is drawn before the position; reordering the draws changes
        // the mutants.
        for (int flips = 1 + int(rng() % 4); flips > 0; --flips) {
            bytes[rng() % bytes.size()] ^= char(1 << (rng() % 8));
        }
        Spit(Work() / "mutant.zwk", bytes);
        for (const char* command : {"zwk dump mutant.zwk", "zwk run mutant.zwk --frames 3 --wait 1"}) {
            const run_result r = Halc(command);
            // A flipped bit may leave a movie that still plays, so both 0 and 1 are accepted; any
            // other status fails the test.
            EXPECT_TRUE(r.Status == 0 || r.Status == 1) << command << " " << i << "\n" << r.Err;
        }
    }
}

}  // namespace

#include "platform/swf/SwfWriter.h"

namespace {

TEST(ZwkToolTest, DisasmListsActionsUnderTheirTag) {
    std::vector<uint8_t> movie;
    swf::SwfWriter<std::vector<uint8_t>> w(movie);
    // The length field is written as zeros and patched at the end, once the size is known. The
    // count 8 is needed because the literal holds zero bytes.
    w.Bytes_("KWZ\x08\0\0\0\0", 8);
    w.WriteRect(swf::Rect{0, 200, 0, 200});
    w.U16(0x0C00);
    w.U16(1);
    // A push record of 3 + 9 bytes, a one-byte trace and a one-byte end make 14 bytes. The double
    // 1.5 is stored with its high 32-bit word first, each word little-endian, hence F8 3F before
    // the four zeros.
    const std::vector<uint8_t> trace = {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F,
                                        0x00, 0x00, 0x00, 0x00, 0x26, 0x00};
    w.Tag(12, trace);
    w.TagHeader(1, 0);
    w.TagHeader(0, 0);
    // Has to come after the last tag, or the header would declare too short a movie.
    w.PatchU32(4, uint32_t(movie.size()));
    Spit(Work() / "trace.zwk", std::string(movie.begin(), movie.end()));
    const run_result r = Halc("zwk dump trace.zwk --disasm");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The first number is the tag's offset in the file: 8 bytes of signature, version and length,
    // 6 of rectangle and 4 of rate and frame count make 18. The next tag follows at 18 + 2 + 14 =
    // 34. Action offsets count from the start of the tag's body, so the trace is at 12.
    EXPECT_NE(r.Out.find("18 12 14\n  0 96 Push 1.5d\n  12 26 Trace\n  13 00 End\n34 1 0\n"), std::string::npos)
        << r.Out;
    // Without --disasm the actions are not listed.
    EXPECT_EQ(Halc("zwk dump trace.zwk").Out.find("Push"), std::string::npos);
}

}  // namespace

namespace {

// Takes ints because a list of char would reject constants such as 0x88 as narrowing where char is
// signed.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        out += char(b);
    }
    return out;
}

TEST(ZwkToolTest, CompilerKnownAnswers) {
    Spit(Work() / "trace.xml", "<movie width=\"16\" height=\"16\"><script>trace(1.5);</script></movie>");
    ASSERT_EQ(Halc("zwk build trace.xml trace.zwk").Status, 0);
    // A short tag header is code x 64 + length, little-endian: 12 x 64 + 14 = 0x030E. The
    // show-frame is 1 x 64 + 0 = 0x0040.
    const std::string trace = Bytes({0x0E, 0x03, 0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00,
                                     0x26, 0x00, 0x40, 0x00});  // tag 12 of 14 bytes, then the show-frame
    EXPECT_NE(Slurp(Work() / "trace.zwk").find(trace), std::string::npos);

    // fscommand(a, b): getURL2 of "FSCommand:" + a with b as its target.
    Spit(Work() / "fscommand.xml",
         "<movie width=\"16\" height=\"16\"><script>fscommand(\"a\", \"b\");</script></movie>");
    ASSERT_EQ(Halc("zwk build fscommand.xml fscommand.zwk").Status, 0);
    // The texts need an explicit length to keep their zero ends. Four strings take 11 + 1 + 2 + 2
    // = 16 bytes, and with the two-byte count the record is 18 bytes, 0x12.
    const std::string fscommand = Bytes({0x88, 0x12, 0x00, 0x04, 0x00}) + std::string("FSCommand:\0\0a\0b\0", 16) +
                                  Bytes({0x96, 0x04, 0x00, 0x08, 0x00, 0x08, 0x02, 0x47, 0x96, 0x02, 0x00, 0x08, 0x03,
                                         0x9A, 0x01, 0x00, 0x00, 0x00});
    EXPECT_NE(Slurp(Work() / "fscommand.zwk").find(fscommand), std::string::npos);

    const run_result built = Halc("zwk build '" + Data("vm/choose.xml") + "' choose.zwk");
    ASSERT_EQ(built.Status, 0) << built.Err;
    // At 63 bytes or more a tag uses the long header: 12 x 64 + 63 = 0x033F, then the length in 32
    // bits, here 0x90 = 144. The seven pool strings take 65 bytes, which with their two-byte count
    // make 0x43. Any change to the expected body has to keep these lengths in step.
    const std::string choose =
        Bytes({0x3F, 0x03, 0x90, 0x00, 0x00, 0x00, 0x88, 0x43, 0x00, 0x07, 0x00}) +
        std::string("choose\0what\0send\0onMainMenuSelect\0btnWorkouts\0onRelease\0workouts\0", 65) +
        Bytes({0x9B, 0x10, 0x00}) + std::string("choose\0", 7) + Bytes({0x01, 0x00}) + std::string("what\0", 5) +
        Bytes({0x14, 0x00, 0x96, 0x02, 0x00, 0x08, 0x01, 0x1C, 0x96, 0x09, 0x00, 0x08, 0x03, 0x08, 0x02, 0x07, 0x03,
               0x00, 0x00, 0x00, 0x2D, 0x17, 0x96, 0x02, 0x00, 0x08, 0x04, 0x1C, 0x96, 0x02, 0x00, 0x08, 0x05, 0x9B,
               0x05, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x96, 0x09, 0x00, 0x08, 0x06, 0x07, 0x01, 0x00, 0x00, 0x00,
               0x08, 0x00, 0x3D, 0x17, 0x4F, 0x00});
    // Checks the expected bytes themselves, a 6-byte long header and a 144-byte body, so a slip in
    // typing them shows here and not as a failed search.
    EXPECT_EQ(choose.size(), 6u + 144u);
    EXPECT_NE(Slurp(Work() / "choose.zwk").find(choose), std::string::npos);
    const run_result dump = Halc("zwk dump choose.zwk --disasm");
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out, Slurp(Data("vm/choose.disasm.txt")));
}

TEST(ZwkToolTest, MainMenuRunsItsInputAsItsGolden) {
    // The build has to succeed before the run means anything, hence ASSERT; the output file lands
    // in the work folder, where the run looks for it.
    ASSERT_EQ(Halc("zwk build '" + Data("vm/main_menu.xml") + "' main_menu.zwk").Status, 0);
    const run_result run =
        Halc("zwk run main_menu.zwk --frames 20 --input '" + Data("vm/main_menu.input.txt") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("vm/main_menu.run20.txt")));
    // The release on the profile button reaches the bridge.
    EXPECT_NE(run.Out.find("input 12 mouse 300 235 up -> 1\n  PC_SI_Send \"onMainMenuSelect\" \"profile\"\n"),
              std::string::npos);
}

TEST(ZwkToolTest, ExtendedEventsRunAsTheirGolden) {
    ASSERT_EQ(Halc("zwk build '" + Data("hooks/events.xml") + "' events.zwk").Status, 0);
    const run_result run = Halc("zwk run events.zwk --frames 6 --input '" + Data("hooks/events.input.txt") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The golden covers the whole output. The searches below name the lines that matter, so they
    // stay checked even if the golden is replaced.
    EXPECT_EQ(run.Out, Slurp(Data("hooks/events.run6.txt")));
    // Off, then no listener, then delivered with its arguments.
    EXPECT_NE(run.Out.find("input 2 event ping -> 6\n"), std::string::npos);
    // The value after the arrow is the event's answer: 6 while events are off, 0 with nobody
    // listening, 1 once a listener has taken it.
    EXPECT_NE(run.Out.find("input 4 event ping -> 0\n"), std::string::npos);
    EXPECT_NE(run.Out.find("input 6 event ping a b -> 1\n  trace ping a b\n"), std::string::npos);
    EXPECT_NE(run.Out.find("  trace VESK 2,1,0,2558\n"), std::string::npos);
    EXPECT_EQ(run.Out.find("PC_SI_GetURL"), std::string::npos);  // fscommand navigates nowhere
}

TEST(ZwkToolTest, GradientFillRunsAsItsGolden) {
    ASSERT_EQ(Halc("zwk build '" + Data("hooks/gradient.xml") + "' gradient.zwk").Status, 0);
    const run_result run = Halc("zwk run gradient.zwk --frames 1 --calls");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("hooks/gradient.run1.txt")));
    // The gradient is a 1 x 1 bitmap over the 64 x 32 rectangle (256 x 128 quarter pixels).
    EXPECT_NE(run.Out.find("  PC_SI_ApplyGradient #3\n"), std::string::npos);
    // The matrix takes quarter pixels to the 1 x 1 bitmap: 64 x 4 = 256 and 1 / 256 = 0.00390625
    // across, 32 x 4 = 128 and 1 / 128 = 0.0078125 down.
    EXPECT_NE(run.Out.find("  PC_SI_LoadMatrixTransformation 0.00390625 0 0 0.0078125 0 0\n"), std::string::npos);
    // A fill naming no gradient is refused.
    Spit(Work() / "nogradient.xml", "<movie width=\"8\" height=\"8\"><rect w=\"8\" h=\"8\" fill=\"gradient:x\"/></movie>");
    // The refusal has to quote the missing name, so the user can tell which fill is meant.
    const run_result refused = Halc("zwk build nogradient.xml nogradient.zwk");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("no gradient \"x\""), std::string::npos) << refused.Err;
}

TEST(ZwkToolTest, BadInputLinesExitOneNamingTheLine) {
    ASSERT_EQ(Halc("zwk build '" + Data("vm/main_menu.xml") + "' main_menu.zwk").Status, 0);
    // Among these are an unknown key state, a frame that is not a number, a mouse line short of a
    // coordinate, an event without a name and frame 0, since frames are counted from 1.
    const char* const bad[] = {"3 key 40 sideways", "x mouse 1 2 down", "3 mouse 1 down", "get onlyname", "0 key 1 up",
                               "3 event"};
    for (const char* line : bad) {
        // The comment line in front puts the bad line at 2, which shows that skipped lines still
        // count towards the number reported.
        Spit(Work() / "bad.txt", std::string("# first\n") + line + "\n");
        const run_result run = Halc("zwk run main_menu.zwk --frames 1 --input bad.txt");
        EXPECT_EQ(run.Status, 1) << line;
        EXPECT_NE(run.Err.find("bad.txt:2: "), std::string::npos) << line << ": " << run.Err;
    }
    // An --input without its path is a mistake in the command line, so it answers 2 and not 1.
    EXPECT_EQ(Halc("zwk run main_menu.zwk --frames 1 --input").Status, 2);
}

TEST(ZwkToolTest, CompiledScriptsHoldOnlyTableActionsAndRepeatExactly) {
    // The same source is built under two names, so equal bytes also show that the output name does
    // not get into the movie.
    ASSERT_EQ(Halc("zwk build '" + Data("vm/language.xml") + "' a.zwk").Status, 0);
    ASSERT_EQ(Halc("zwk build '" + Data("vm/language.xml") + "' b.zwk").Status, 0);
    EXPECT_EQ(Slurp(Work() / "a.zwk"), Slurp(Work() / "b.zwk"));
    const run_result dump = Halc("zwk dump a.zwk --disasm");
    ASSERT_EQ(dump.Status, 0) << dump.Err;
    EXPECT_EQ(dump.Out.find("unknown"), std::string::npos);
    EXPECT_EQ(dump.Out.find("bad record"), std::string::npos);
    // Makes sure that actions were listed at all; without it the two searches above would also
    // pass on a dump with no disassembly.
    EXPECT_NE(dump.Out.find(" 00 End\n"), std::string::npos);
}

TEST(ZwkToolTest, ScriptErrorsGiveLineAndColumn) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Lines and columns count from 1 at the script's own text. The '=' of "var = 3;" is character
    // 5. A string without end is reported at its opening quote, and a missing brace where the text
    // ends: the second line of that script has 16 characters, so column 17.
    const Case cases[] = {
        {"var = 3;", "1:5 expected a name"},
        {"trace(1;", "1:8 expected ')'"},
        {"x = \"open;", "1:5 string without end"},
        {"\n  if (a) { b(); ", "2:17 expected '}'"},
        {"a = #;", "1:5 unexpected character '#'"},
    };
    for (const Case& c : cases) {
        // The script follows its tag directly, as a line break or space put in between would be
        // counted as part of the script and move the positions.
        Spit(Work() / "bad.xml",
             std::string("<movie width=\"16\" height=\"16\"><script>") + c.script + "</script></movie>");
        const run_result r = Halc("zwk build bad.xml bad.zwk");
        EXPECT_EQ(r.Status, 1) << c.script;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << c.script << "\n" << r.Err;
        EXPECT_EQ(tooltest::Lines(r.Err), 1) << r.Err;
    }
}

}  // namespace

namespace {

// A two-frame movie cut at its first show-frame (a tag boundary): the dump
// refuses the file, the player still plays what arrived.
TEST(ZwkToolTest, DumpRefusesAMovieCutShortOfItsLength) {
    std::vector<uint8_t> movie;
    swf::SwfWriter<std::vector<uint8_t>> w(movie);
    w.Bytes_("KWZ\x08\0\0\0\0", 8);
    w.WriteRect(swf::Rect{0, 200, 0, 200});
    w.U16(0x0C00);
    w.U16(2);
    w.TagHeader(1, 0);
    // 18 bytes of header and a 2-byte show-frame put the cut at 20. The second show-frame and the
    // end tag add 4, which gives the 24 in the message.
    const std::size_t cut = movie.size();
    w.TagHeader(1, 0);
    w.TagHeader(0, 0);
    // Patched before either file is written, so the cut copy still declares the full 24 bytes.
    w.PatchU32(4, uint32_t(movie.size()));
    Spit(Work() / "whole.zwk", std::string(movie.begin(), movie.end()));
    Spit(Work() / "cut.zwk", std::string(movie.begin(), movie.begin() + std::ptrdiff_t(cut)));
    EXPECT_EQ(Halc("zwk dump whole.zwk").Status, 0);
    const run_result r = Halc("zwk dump cut.zwk");
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_NE(r.Err.find("cut short: 20 of the 24 bytes"), std::string::npos) << r.Err;
    EXPECT_EQ(tooltest::Lines(r.Err), 1) << r.Err;
    // The same file plays: the player takes the frame that is there and ends with status 0.
    EXPECT_EQ(Halc("zwk run cut.zwk --frames 2").Status, 0);
}

// Sprite definitions inside each other: refused past the player's nesting
// limit at once, not printed with ever deeper indents.
TEST(ZwkToolTest, DumpRefusesSpritesNestedPastTheLimit) {
    // Returns a movie whose sprite definitions lie inside each other, levels deep. It first works
    // out the body lengths from the inside out, because a header needs its length before its
    // content, then writes the tags from the outside in.
    const auto nested = [](int levels) {
        // Built outside in, so the bytes are written once: each sprite's
        // body is its id and frame count, the sprite inside, an end tag.
        std::vector<uint32_t> bodies;  // innermost first
        uint32_t inner = 2;            // the innermost sprite's tags: an end tag
        for (int i = 0; i < levels; ++i) {
            // A body is its 2-byte id, 2-byte frame count and the tags inside. The innermost is 4
            // + 2 = 6 bytes, the next 18, then 30: each level adds 12.
            bodies.push_back(4 + inner);
            // What the next sprite out contains: this one's 6-byte long header, its id and count,
            // its tags, and the end tag that closes the outer one.
            inner = 6 + 4 + inner + 2;
        }
        std::vector<uint8_t> movie;
        swf::SwfWriter<std::vector<uint8_t>> w(movie);
        w.Bytes_("KWZ\x08\0\0\0\0", 8);
        w.WriteRect(swf::Rect{0, 200, 0, 200});
        w.U16(0x0C00);
        w.U16(1);
        // Runs backwards because the outermost sprite's length was stored last.
        for (int i = levels; i-- > 0;) {
            // The last argument asks for the long header even for small bodies; the lengths above
            // count 6 bytes for each header.
            w.TagHeader(39, bodies[std::size_t(i)], true);
            // Ids start at 1, and the remainder keeps them within 16 bits however many levels are
            // asked for.
            w.U16(uint32_t(1 + i % 60000));
            w.U16(1);
        }
        // Closes the innermost sprite; the loop then closes the other levels - 1.
        w.TagHeader(0, 0);
        for (int i = 1; i < levels; ++i) {
            w.TagHeader(0, 0);
        }
        w.TagHeader(1, 0);  // the root's frame, after its one definition
        w.TagHeader(0, 0);
        w.PatchU32(4, uint32_t(movie.size()));
        return std::string(movie.begin(), movie.end());
    };
    Spit(Work() / "deep.zwk", nested(20000));
    const run_result deep = Halc("zwk dump deep.zwk");
    EXPECT_EQ(deep.Status, 1);
    EXPECT_NE(deep.Err.find("sprite definitions nested deeper than 16"), std::string::npos) << deep.Err;
    // A small output shows that the dump gave up near the limit and did not print thousands of
    // nested levels first.
    EXPECT_LT(deep.Out.size(), 4096u);
    // Sixteen is the deepest nesting still accepted, so this holds the limit from the other side.
    Spit(Work() / "sixteen.zwk", nested(16));
    const run_result sixteen = Halc("zwk dump sixteen.zwk");
    EXPECT_EQ(sixteen.Status, 0) << sixteen.Err;
    std::size_t sprites = 0;
    // Counts the sprite tags, code 39, in the listing: all sixteen have to be printed, not just
    // the outer ones.
    for (std::size_t at = sixteen.Out.find(" 39 "); at != std::string::npos; at = sixteen.Out.find(" 39 ", at + 1)) {
        ++sprites;
    }
    EXPECT_EQ(sprites, 16u) << sixteen.Out;
}

}  // namespace

namespace {

// Every frame of 65,535 spends the player's whole budget: the dump stops
// after a few frames' worth with exit 1 instead of running for hours.
TEST(ZwkToolTest, DumpStopsAMovieWhoseScriptsSpinEveryFrame) {
    // The handler loops without end and adds a new member each time round, so each frame's script
    // runs until the budget stops it.
    Spit(Work() / "spin.xml",
         "<movie name=\"spin\" width=\"32\" height=\"24\" fps=\"30\"><script><![CDATA["
         "var o = {}; var n = 0; this.onEnterFrame = function () { while (true) { o[\"m\" + n] = n; n++; } };"
         "]]></script></movie>");
    ASSERT_EQ(Halc("zwk build spin.xml spin.zwk").Status, 0);
    std::string movie = Slurp(Work() / "spin.zwk");
    // 32 x 24 pixels: an 11-bit rectangle of 7 bytes, then the rate; the frame count follows.
    ASSERT_EQ(movie.substr(17, 2), std::string("\x01\x00", 2));
    // Both bytes at 0xFF make the count 65,535. The check before it makes sure these two bytes
    // hold the built movie's single frame, so a header of another size fails there and no other
    // field is overwritten.
    movie[17] = char(0xFF);
    movie[18] = char(0xFF);
    Spit(Work() / "spin.zwk", movie);
    const run_result r = Halc("zwk dump spin.zwk");
    EXPECT_EQ(r.Status, 1);
    // The message is matched up to the frame number, which is left open; the next check only asks
    // that the dump did not get as far as frame 20.
    EXPECT_NE(r.Err.find("scripts spent more than 8 frames' budget by frame "), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("frame 20\n"), std::string::npos);
}

// A still movie whose header claims 65,535 frames: the list is printed once
// and the frames that repeat it are counted on one line.
TEST(ZwkToolTest, DumpPrintsARepeatedListOnceAndSaysHowOften) {
    Spit(Work() / "still.xml",
         "<movie name=\"still\" width=\"32\" height=\"24\" fps=\"30\"><rect w=\"8\" h=\"8\" fill=\"#FF0000\"/></movie>");
    ASSERT_EQ(Halc("zwk build still.xml still.zwk").Status, 0);
    std::string movie = Slurp(Work() / "still.zwk");
    // The movie is again 32 x 24, so its frame count is at the same offset, 17; another size could
    // change the rectangle's length and move it.
    ASSERT_EQ(movie.substr(17, 2), std::string("\x01\x00", 2));
    movie[17] = char(0xFF);
    movie[18] = char(0xFF);
    Spit(Work() / "still.zwk", movie);
    const run_result r = Halc("zwk dump still.zwk");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::size_t frames = r.Out.find("frame 1\n");
    ASSERT_NE(frames, std::string::npos) << r.Out;
    // Compares everything from frame 1 to the end of the output, so a list printed a second time
    // would fail.
    EXPECT_EQ(r.Out.substr(frames), "frame 1\n  1 1 - 1 0 0 1 0 0\nframes 2-65535 show the same list\n");
}

}  // namespace

namespace {

// The pointer over a 200 x 50 clip at (100, 100): one press gives one
// onMouseDown, a held frame none, the release over the clip onRelease.
TEST(ZwkToolTest, RunGivesOneDownPerPressAndTheRelease) {
    Spit(Work() / "pointer.xml",
         "<movie name=\"pointer\" width=\"400\" height=\"300\" fps=\"30\">"
         "<clip name=\"btn\" x=\"100\" y=\"100\"><rect w=\"200\" h=\"50\" fill=\"#3060C0FF\"/></clip><script><![CDATA["
         "btn.onPress = function () { trace(\"onPress\"); }; btn.onRelease = function () { trace(\"onRelease\"); };"
         "var l = {}; l.onMouseDown = function () { trace(\"onMouseDown\"); }; Mouse.addListener(l);"
         "]]></script></movie>");
    // All four events are at (150, 120), inside the clip, which spans 100 to 300 across and 100 to
    // 150 down. Frame 5 repeats the down to stand for a button still held.
    Spit(Work() / "pointer.txt", "3 mouse 150 120 move\n4 mouse 150 120 down\n5 mouse 150 120 down\n6 mouse 150 120 up\n");
    ASSERT_EQ(Halc("zwk build pointer.xml pointer.zwk").Status, 0);
    const run_result run = Halc("zwk run pointer.zwk --frames 7 --input pointer.txt");
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::string said;
    // Keeps the input and trace lines and drops the rest, so the comparison does not depend on the
    // frame lines.
    for (std::size_t at = 0; at < run.Out.size();) {
        const std::size_t end = run.Out.find('\n', at);
        const std::string line = run.Out.substr(at, end - at);
        if (line.rfind("input ", 0) == 0 || line.rfind("  trace ", 0) == 0) {
            said += line + "\n";
        }
        // A last line without a newline gives npos; moving to the end of the output then stops the
        // loop, where npos + 1 would wrap to 0 and start again.
        at = end == std::string::npos ? run.Out.size() : end + 1;
    }
    // On the press the listener's onMouseDown is traced before the clip's onPress. The held frame
    // is still answered with 1 but traces nothing.
    EXPECT_EQ(said,
              "input 3 mouse 150 120 move -> 1\n"
              "input 4 mouse 150 120 down -> 1\n  trace onMouseDown\n  trace onPress\n"
              "input 5 mouse 150 120 down -> 1\n"
              "input 6 mouse 150 120 up -> 1\n  trace onRelease\n");
}

}  // namespace

// A text's leading, in pixels, is stored in its layout as twips (little-endian,
// after the alignment and the two margins and indent): 6 pixels are 120.
TEST(ZwkToolTest, TextLeadingIsStoredInTwipsInTheLayout) {
    // A pixel is 20 twips, so 6 gives 120 = 0x78, and 20 gives 400 = 0x0190, stored as 0x90, 0x01;
    // this row needs the high byte. Without the attribute the leading is 0.
    const struct {
        const char* attribute;
        unsigned char low, high;
    } rows[] = {{"", 0x00, 0x00}, {" leading=\"6\"", 0x78, 0x00}, {" leading=\"20\"", 0x90, 0x01}};
    for (const auto& row : rows) {
        Spit(Work() / "leading.xml", std::string("<movie width=\"10\" height=\"10\"><font name=\"f.vfd\"/>") +
                                          "<text name=\"t\" w=\"4\" h=\"3\" font=\"f.vfd\" size=\"16\"" + row.attribute +
                                          " text=\"A\"/></movie>");
        const run_result built = Halc("zwk build leading.xml leading.zwk");
        ASSERT_EQ(built.Status, 0) << built.Err;
        const std::string movie = Slurp(Work() / "leading.zwk");
        // The edit-text tag (37, 29 bytes): header 0x095D at offset 28.
        ASSERT_GE(movie.size(), 56u);
        // The two header bytes are checked first, 37 x 64 + 29 = 0x095D, so a tag that has moved
        // fails here and the layout is not read from the wrong place.
        ASSERT_EQ(0x5d, (unsigned char)movie[28]);
        ASSERT_EQ(0x09, (unsigned char)movie[29]);
        // One byte of alignment and three 16-bit fields make seven zero bytes, then the leading:
        // nine bytes from offset 47, which is why the movie must have at least 56.
        const unsigned char layout[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, row.low, row.high};
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(layout), sizeof layout), movie.substr(47, 9))
            << row.attribute;
    }
}
