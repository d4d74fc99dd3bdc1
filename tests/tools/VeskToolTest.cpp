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

std::filesystem::path Work() { return tooltest::WorkFolder("vesk_tool_test"); }
run_result Halc(const std::string& arguments) { return tooltest::RunHalctool(arguments, Work()); }
std::string Data(const std::string& name) { return std::string(HALC_SOURCE_DIR) + "/tests/data/vesk/" + name; }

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

TEST(VeskToolTest, FrameOneWaitsForItsTextureAndUnloadEndsThePlay) {
    Spit(Work() / "wait.xml",
         "<movie name=\"w\" width=\"32\" height=\"24\" fps=\"30\"><texture name=\"t.png\" width=\"4\" height=\"4\"/>"
         "<script>trace(\"shown\");</script></movie>");
    Build((Work() / "wait.xml").string(), "wait.zwk");
    Spit(Work() / "wait.input.txt", "4 unload\n");
    const run_result run = Halc("vesk run wait.zwk --frames 4 --wait 2 --input wait.input.txt");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Frame 1 waits (the core's 7 is 5, for the redraw too) through the
    // texture's two steps and shows in the third.
    EXPECT_EQ(run.Out,
              "load 0\n"
              "interval 33000\n"
              "frame 1 tick 5 render 5\n"
              "frame 2 tick 5 render 5\n"
              "frame 3 tick 0 render 0\n"
              "trace shown\n"
              "input 4 unload -> 0\n"
              "frame 4 tick -11 render -11\n"
              "memory pages 0 heap 0\n");
}

TEST(VeskToolTest, FailuresExitOne) {
    const run_result missing = Halc("vesk run none.zwk --frames 1");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "load -1\nmemory pages 0 heap 0\n");
    Spit(Work() / "bad.input.txt", "1 key 65 sideways\n");
    Build(Data("hello.xml"), "hello.zwk");
    const run_result bad = Halc("vesk run hello.zwk --frames 1 --input bad.input.txt");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("bad.input.txt:1:"), std::string::npos) << bad.Err;
    EXPECT_EQ(Halc("vesk run hello.zwk").Status, 2);
    EXPECT_EQ(Halc("vesk walk hello.zwk --frames 1").Status, 2);
}

}  // namespace
