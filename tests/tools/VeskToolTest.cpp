// halctool vesk run as a user runs it: the hello movie against its golden,
// resources that load for some steps, unloading from the input, and the
// failures that exit 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::run_result;
using tooltest::Slurp;
using tooltest::Spit;

// Each call names the same folder, and nothing empties it between tests, so files of an earlier
// test in the same process may still be there. A test therefore writes what it reads before
// running the tool, and Spit replaces an older file of the same name.
std::filesystem::path Work() { return tooltest::WorkFolder("vesk_tool_test"); }
// The tool starts inside the work folder, so files made there go by their bare names, while those
// from Data need the full path, quoted for the shell.
run_result Halc(const std::string& arguments) { return tooltest::RunHalctool(arguments, Work()); }
std::string Data(const std::string& name) { return std::string(HALC_SOURCE_DIR) + "/tests/data/vesk/" + name; }

// An ASSERT leaves only the function it stands in, so after a failed build the calling test still
// goes on to its run.
void Build(const std::string& xml, const std::string& out) {
    const run_result built = Halc("zwk build '" + xml + "' " + out);
    ASSERT_EQ(built.Status, 0) << built.Err;
}

TEST(VeskToolTest, HelloRunsAsItsGolden) {
    Build(Data("hello.xml"), "hello.zwk");
    const run_result run = Halc("vesk run hello.zwk --frames 3 --input '" + Data("hello.input.txt") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("hello.run3.txt")));
}

TEST(VeskToolTest, AListServedFromRecordsRunsAsItsGolden) {
    Build(Data("list.xml"), "list.zwk");
    // The quotes enclose the whole NAME=FILE pair, so the shell hands it over as one argument.
    const run_result run =
        Halc("vesk run list.zwk --frames 3 --provider 'ClassDataProvider=" + Data("list.records.xml") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("list.run3.txt")));
}

TEST(VeskToolTest, ABoundBoxTweensAsItsGolden) {
    Build(Data("box.xml"), "box.zwk");
    const run_result run = Halc("vesk run box.zwk --frames 5 --input '" + Data("box.input.txt") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("box.run5.txt")));
}

TEST(VeskToolTest, AMovieTweensItsOwnClipAndHearsTheEnd) {
    const std::string hooks = std::string(HALC_SOURCE_DIR) + "/tests/data/swf/hooks/";
    Build(hooks + "tween.xml", "tween.zwk");
    const run_result run = Halc("vesk run tween.zwk --frames 6");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(hooks + "tween.run6.txt"));
}

TEST(VeskToolTest, ProviderCallsLoopingTweensAndTheirRemoval) {
    // The script makes its provider calls while the movie loads, so their output comes before the
    // first input line. At 4 frames a second the interval is 250000, which makes a frame 0.25
    // seconds.
    Spit(Work() / "edit.xml",
         "<movie name=\"edit\" width=\"32\" height=\"24\" fps=\"4\">"
         "<clip name=\"c\"><rect w=\"2\" h=\"2\" fill=\"#FFFFFFFF\"/></clip><script><![CDATA["
         "var none = new vesk.utils.DataProvider(\"Nobody\");"
         "var p = new vesk.utils.DataProvider(\"Edit\");"
         "trace(p.getLength()); trace(p.request(5).status); trace(p.request(1, 0, [1, 2]).data.length);"
         "trace(p.insertAt(1, {title: \"New \\\"one\\\"\", minutes: 5, extra: true}));"
         "trace(p.replace(0, {minutes: false})); trace(p.remove(0) + \" \" + p.remove(9));"
         "this.onEnterFrame = function () { trace(\"_y \" + c._y); };"
         "var l = {}; l.onEvent = function () { trace(\"turned\"); }; ExtendedEvents.turn.addListener(l);"
         "]]></script></movie>");
    // Three records, so getLength gives 3, a request from 1 gives the last two and a request from
    // 5 gives none. The reads list decides which fields insertAt and replace print: "extra" is
    // dropped, and a listed field that was not given shows as undefined.
    Spit(Work() / "edit.records.xml",
         "<provider reads=\"title minutes\"><record><string name=\"title\" value=\"a\"/></record>"
         "<record><number name=\"minutes\" value=\"2.5\"/><object name=\"o\"><bool name=\"b\" value=\"true\"/>"
         "</object></record><record><array name=\"list\"><number value=\"1\"/></array></record></provider>");
    // The number in front is the frame before which the line is applied. The tween takes 0.5
    // seconds, two frames of 0.25, so _y goes 0, 4, 8 over frames 1 to 3 and the turn event is
    // heard in frame 3. The second untween finds no tween left and gives -1, and binding to a clip
    // the movie does not have gives -12.
    Spit(Work() / "edit.input.txt",
         "1 bind c c\n1 tween c _y EaseNone 0 8 0.5 loop turn\n4 untween c _y\n4 untween c _y\n4 bind c nothing\n");
    Build((Work() / "edit.xml").string(), "edit.zwk");
    const run_result run = Halc("vesk run edit.zwk --frames 5 --input edit.input.txt --provider Edit=edit.records.xml");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The whole output is compared, so the order counts too: input lines come before their frame,
    // the turn event before that frame's _y, and the provider's deletion before the closing memory
    // line. After the untween _y must stay the same, 4 in both frame 4 and frame 5.
    EXPECT_EQ(run.Out,
              "load 0\n"
              "interval 250000\n"
              "provider \"Nobody\" none\n"
              "provider \"Edit\" make\n"
              "provider \"Edit\" getLength -> 3\n"
              "trace 3\n"
              "provider \"Edit\" request 5 -> status 0 length 0\n"
              "trace 0\n"
              "provider \"Edit\" request 1 0 [1, 2] -> status 2 length 2\n"
              "trace 2\n"
              "provider \"Edit\" insertAt 1 title=\"New \\\"one\\\"\" minutes=5 -> 0\n"
              "trace 0\n"
              "provider \"Edit\" replace 0 title=undefined minutes=false -> 0\n"
              "trace 0\n"
              "provider \"Edit\" remove 0 -> true\n"
              "provider \"Edit\" remove 9 -> false\n"
              "trace true false\n"
              "listen turn\n"
              "input 1 bind c c -> 0\n"
              "input 1 tween c _y EaseNone 0 8 0.5 loop turn -> 0\n"
              "frame 1 tick 0 render 0\n"
              "trace _y 0\n"
              "frame 2 tick 0 render 0\n"
              "trace _y 4\n"
              "frame 3 tick 0 render 0\n"
              "trace turned\n"
              "trace _y 8\n"
              "input 4 untween c _y -> 0\n"
              "input 4 untween c _y -> -1\n"
              "input 4 bind c nothing -> -12\n"
              "frame 4 tick 0 render 0\n"
              "trace _y 4\n"
              "frame 5 tick 0 render 0\n"
              "trace _y 4\n"
              "provider \"Edit\" delete\n"
              "memory pages 0 heap 0\n");
    // Bad records and bad lines exit 1 naming the file.
    Spit(Work() / "bad.records.xml", "<provider><record><number name=\"n\" value=\"x\"/></record></provider>");
    const run_result bad = Halc("vesk run edit.zwk --frames 1 --provider Edit=bad.records.xml");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("bad.records.xml"), std::string::npos) << bad.Err;
    std::string deep = "<provider><record>";
    // As many objects are closed as opened, so the XML is well formed and only its depth of 40 can
    // be refused.
    for (int i = 0; i < 40; ++i) deep += "<object name=\"o\">";
    for (int i = 0; i < 40; ++i) deep += "</object>";
    Spit(Work() / "deep.records.xml", deep + "</record></provider>");
    const run_result nested = Halc("vesk run edit.zwk --frames 1 --provider Edit=deep.records.xml");
    EXPECT_EQ(nested.Status, 1);
    EXPECT_NE(nested.Err.find("nested"), std::string::npos) << nested.Err;
    Spit(Work() / "bad.input.txt", "1 tween c _y EaseNone 0 8 x once\n");
    // The duration is "x" where a number belongs. Bad content in a file exits 1, unlike the
    // malformed option below.
    EXPECT_EQ(Halc("vesk run edit.zwk --frames 1 --input bad.input.txt").Status, 1);
    // With no "=FILE" after the name the command line itself is wrong, which exits 2.
    EXPECT_EQ(Halc("vesk run edit.zwk --frames 1 --provider Edit").Status, 2);
}

TEST(VeskToolTest, FrameOneWaitsForItsTextureAndUnloadEndsThePlay) {
    Spit(Work() / "wait.xml",
         "<movie name=\"w\" width=\"32\" height=\"24\" fps=\"30\"><texture name=\"t.png\" width=\"4\" height=\"4\"/>"
         "<script>trace(\"shown\");</script></movie>");
    Build((Work() / "wait.xml").string(), "wait.zwk");
    // Frame 4 comes after the movie has shown in frame 3, so the unload meets a movie that is
    // running. From then on tick and render both give -11, yet the run still exits 0.
    Spit(Work() / "wait.input.txt", "4 unload\n");
    const run_result run = Halc("vesk run wait.zwk --frames 4 --wait 2 --input wait.input.txt");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Frame 1 waits through the texture's two steps: the movie still loads
    // (the core's 7 is 5, for the load and the redraw too; the script has
    // not run yet), and shows in the third.
    EXPECT_EQ(run.Out,
              "load 5\n"
              "interval 33000\n"
              "frame 1 tick 5 render 5\n"
              "frame 2 tick 5 render 5\n"
              "frame 3 tick 0 render 0\n"
              "trace shown\n"
              "input 4 unload -> 0\n"
              "frame 4 tick -11 render -11\n"
              "memory pages 0 heap 0\n");
}

// Every row on the port: the bridge gets the movie's version, its "get",
// "set" and getURL; "get" answers from the input.
TEST(VeskToolTest, TheBridgeHearsTheMovieOnThePort) {
    Build(Data("port.xml"), "port.zwk");
    const run_result run = Halc("vesk run port.zwk --frames 2 --input '" + Data("port.input.txt") + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Slurp(Data("port.run2.txt")));
    // Without an answer the movie's "get" fails and it sends nothing more.
    const run_result unanswered = Halc("vesk run port.zwk --frames 1");
    ASSERT_EQ(unanswered.Status, 0) << unanswered.Err;
    // Both lines are in one search string, so the set must follow the failed get directly, with
    // nothing between them.
    EXPECT_NE(unanswered.Out.find("PC_SI_Get \"who\" -> 0\nPC_SI_Set \"score\" \"12\"\n"), std::string::npos)
        << unanswered.Out;
    // A movie of version 9 is refused.
    std::string bytes = Slurp(Work() / "port.zwk");
    ASSERT_GT(bytes.size(), 3u);
    // The fourth byte holds the version. The rest stays as built, so the refusal can only come
    // from this change.
    bytes[3] = 9;
    Spit(Work() / "port9.zwk", bytes);
    const run_result refused = Halc("vesk run port9.zwk --frames 1");
    EXPECT_EQ(refused.Status, 1);
    // A refused movie still gets its load result and the closing memory line, but no interval and
    // no frames.
    EXPECT_EQ(refused.Out, "load -1\nmemory pages 0 heap 0\n");
}

TEST(VeskToolTest, TextLinesFeedTheLocalizer) {
    Spit(Work() / "text.xml",
         "<movie name=\"t\" width=\"32\" height=\"24\" fps=\"30\"><script>"
         "trace(vesk.utils.Localizer.getText(\"HELLO\")); trace(vesk.utils.Localizer.getText(\"OTHER\"));"
         "</script></movie>");
    Build((Work() / "text.xml").string(), "text.zwk");
    // Text lines carry no frame number. The value must be known by the time the script asks for
    // it, and an ID without one, such as OTHER, comes back as {VESKLOC:OTHER}.
    Spit(Work() / "text.input.txt", "text HELLO hallo\n");
    const run_result run = Halc("vesk run text.zwk --frames 1 --input text.input.txt");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("trace hallo\ntrace {VESKLOC:OTHER}\n"), std::string::npos) << run.Out;
    Spit(Work() / "bad.input.txt", "text HELLO\n");
    const run_result bad = Halc("vesk run text.zwk --frames 1 --input bad.input.txt");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("expected text ID VALUE"), std::string::npos) << bad.Err;
}

TEST(VeskToolTest, FailuresExitOne) {
    // No test may build a none.zwk, because the work folder is shared and this run needs the file
    // to be absent.
    const run_result missing = Halc("vesk run none.zwk --frames 1");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "load -1\nmemory pages 0 heap 0\n");
    Spit(Work() / "bad.input.txt", "1 key 65 sideways\n");
    Build(Data("hello.xml"), "hello.zwk");
    const run_result bad = Halc("vesk run hello.zwk --frames 1 --input bad.input.txt");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("bad.input.txt:1:"), std::string::npos) << bad.Err;
    // Wrong usage exits 2, apart from the 1 of a failed run: here --frames is left out, and below
    // "walk" is no command although the rest is complete.
    EXPECT_EQ(Halc("vesk run hello.zwk").Status, 2);
    EXPECT_EQ(Halc("vesk walk hello.zwk --frames 1").Status, 2);
}

}  // namespace
