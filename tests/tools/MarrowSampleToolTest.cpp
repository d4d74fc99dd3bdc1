// halctool marrow sample, run as a person would: the trainer sample in the
// console's layout and in ours samples alike, and bad input is one line on
// stderr with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::Lines;
using tooltest::run_result;
using tooltest::Slurp;

// A folder name of its own keeps these files apart from those of the other marrow tests.
std::string WorkDir() { return tooltest::WorkFolder("marrow_sample_tool_test").string(); }

run_result Halc(const std::string& Arguments) { return tooltest::RunHalctool(Arguments, WorkDir()); }

class MarrowSampleToolTest : public testing::Test {
protected:
    // Writes trainer.mrw anew before each test. A fatal failure here makes the test body be
    // skipped, so no test samples a file that was not written.
    void SetUp() override {
        ASSERT_EQ(0, Halc("marrow write trainer trainer.mrw").Status);
    }
};

TEST_F(MarrowSampleToolTest, ConsoleAndNativeLayoutsSampleAlike) {
    ASSERT_EQ(0, Halc("marrow write trainer console.mrw --pointer-size 32 --order be").Status);
    run_result native = Halc("marrow sample trainer.mrw --animation Wave --time 0.7");
    ASSERT_EQ(0, native.Status) << native.Err;
    // One line a bone, the root's first; finding its text at 0 means the output begins with it.
    EXPECT_EQ(16, Lines(native.Out));
    EXPECT_EQ(0u, native.Out.find("root position "));
    // The leading newline ties the name to the start of a line. The quaternion's z and w are the
    // sine and cosine of 15 degrees, so at 0.7 the hand is turned 30 degrees about z.
    EXPECT_NE(std::string::npos, native.Out.find("\nhand_l position 0.250000 0.000000 0.000000 orientation 0.000000 "
                                                 "0.000000 0.258819 0.965926 scale_shear 1.000000 "));
    run_result console = Halc("marrow sample console.mrw --animation Wave --time 0.7");
    ASSERT_EQ(0, console.Status) << console.Err;
    // Stdout alone is compared, so notes about converting the layout may go to stderr.
    EXPECT_EQ(native.Out, console.Out);
}

TEST_F(MarrowSampleToolTest, KeyframesAtTheEndTakeTheLastFrame) {
    // The test rests on Idle lasting no longer than 1, so that both times reach its end.
    run_result end = Halc("marrow sample trainer.mrw --animation Idle --time 1");
    run_result late = Halc("marrow sample trainer.mrw --animation Idle --time 5");
    ASSERT_EQ(0, end.Status) << end.Err;
    ASSERT_EQ(0, late.Status) << late.Err;
    EXPECT_EQ(end.Out, late.Out);  // the clock is clamped to the duration
    EXPECT_EQ(16, Lines(end.Out));
}

TEST_F(MarrowSampleToolTest, BadInputIsOneLineAndStatusOne) {
    // An animation the file lacks, a time that is no number and a file that does not exist.
    for (const char* arguments : {"marrow sample trainer.mrw --animation Jump --time 0",
                                  "marrow sample trainer.mrw --animation Wave --time soon",
                                  "marrow sample missing.mrw --animation Wave --time 0"}) {
        run_result r = Halc(arguments);
        EXPECT_EQ(1, r.Status) << arguments;
        EXPECT_EQ(1, Lines(r.Err)) << arguments << ": " << r.Err;
        EXPECT_EQ(0u, r.Err.find("halctool: ")) << r.Err;
    }
    std::string bytes = Slurp(WorkDir() + "/trainer.mrw");
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the tool opens the file.
    std::ofstream(WorkDir() + "/short.mrw", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    run_result r = Halc("marrow sample short.mrw --animation Wave --time 0");
    EXPECT_EQ(1, r.Status);
    EXPECT_EQ("", r.Out);
}

}  // namespace
