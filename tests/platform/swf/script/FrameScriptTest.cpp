// Frame scripts inside play steps: the blocks a frame's timelines hand over
// run after all of them advanced, root first, then its children by depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/swf/PlatformPlayer.h"
#include "tests/platform/swf/SwfSession.h"
#include "tests/platform/swf/TestMovie.h"
#include "tools/halctool/ZwkScript.h"

namespace {

using swftest::Bytes;
using swftest::Matching;
using swftest::Session;
using swftest::TestMovie;
using Lines = std::vector<std::string>;

Bytes FrameScript(const std::string& source) {
    Bytes block;
    std::string message;
    EXPECT_TRUE(zwk::CompileScript(source, block, message)) << message;
    return block;
}

TEST(FrameScriptTest, BlocksRunPerFrameRootFirstThenChildrenByDepth) {
    const auto sprite = [](const char* name) {
        return TestMovie().Tag(12, FrameScript(std::string("trace(\"") + name + "\");")).ShowFrame().End().Tags();
    };
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Sprite(7, 1, sprite("seven"))
                         .Sprite(8, 1, sprite("eight"))
                         .Place(2, 7)
                         .Tag(12, FrameScript("var n = 1; trace(\"root\" + n);"))
                         .Place(1, 8)
                         .ShowFrame()
                         .Tag(12, FrameScript("n = n + 1; trace(\"root\" + n);"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    // The children placed this frame play their first frame in it too.
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{"trace root1", "trace eight", "trace seven"}));
    // A one-frame child does not play its frame again.
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{"trace root2"}));
}

TEST(FrameScriptTest, NothingRunsWhileFrameOneWaits) {
    Session s;
    s.host.loadSteps = 1;
    ASSERT_EQ(s.Load(TestMovie()
                         .Tag(12, FrameScript("trace(\"before\");"))
                         .FontByName(5, "a.vfd")
                         .Tag(12, FrameScript("trace(\"after\");"))
                         .ShowFrame()
                         .Finish()),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{});
    EXPECT_EQ(Matching(s.StepLines(), "trace "), (Lines{"trace before", "trace after"}));
}

TEST(FrameScriptTest, BadBlockEndsAloneAndThePlayerGoesOn) {
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 2)
                         .Tag(12, Bytes{0x96, 9, 0, 6, 0})  // a push cut short
                         .Tag(12, FrameScript("trace(\"next\");"))
                         .ShowFrame()
                         .Tag(12, FrameScript("while (true) { }"))
                         .Tag(12, FrameScript("trace(\"starved\");"))
                         .ShowFrame()
                         .Finish()),
              1);
    const Lines first = s.StepLines();
    EXPECT_EQ(Matching(first, "trace "), Lines{"trace next"});
    EXPECT_EQ(Matching(first, "PC_SI_NotifyError"), Lines{});
    // The endless loop spends the step's budget; the frame after runs again.
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{});
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace next"});
    EXPECT_EQ(s.core->player->Script().BlocksEnded(), 4u);  // the cut push twice, the loop, the starved block
    EXPECT_FALSE(s.core->player->stopped);
}

TEST(FrameScriptTest, DoublingStringStopsWithErrorTwoWhenMemoryRunsOut) {
    {
        Session s;
        ASSERT_EQ(s.Load(TestMovie().Tag(12, FrameScript("var s = \"ab\"; while (true) { s = s + s; }")).ShowFrame().Finish()),
                  1);
        s.host.failAllocation = int64_t(s.host.allocations) + 80;
        s.Step();
        EXPECT_EQ(s.host.errors, std::vector<int>{2});
        EXPECT_TRUE(s.core->player->stopped);
        FI_DestroyPlayer(s.core);
        s.core = nullptr;
        EXPECT_EQ(s.host.liveBlocks, 0);
    }
}

TEST(FrameScriptTest, GotoPastTheFramesTheTagsHoldStopsAtTheLast) {
    // The header promises five frames, the tags hold two (damaged data: the
    // frames passed over, the last one included, queue nothing).
    Session s;
    ASSERT_EQ(s.Load(TestMovie(100, 100, 0x1E00, 5)
                         .Tag(12, FrameScript("gotoAndStop(4); trace(_currentframe);"))
                         .ShowFrame()
                         .Tag(12, FrameScript("trace(\"two\");"))
                         .ShowFrame()
                         .End()
                         .Finish()),
              1);
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{"trace 2"});
    EXPECT_EQ(Matching(s.StepLines(), "trace "), Lines{});
}

TEST(FrameScriptTest, TagsAGotoWalksAreChargedToTheStepsBudget) {
    // Two frames that jump to each other: each jump walks the padding tags.
    constexpr int Padding = 400;
    TestMovie movie(100, 100, 0x1E00, 2);
    for (int i = 0; i < Padding; ++i) {
        movie.Background(1, 2, 3);
    }
    movie.Tag(12, FrameScript("trace(\"one\"); gotoAndPlay(2);"))
        .ShowFrame()
        .Tag(12, FrameScript("trace(\"two\"); gotoAndPlay(1);"))
        .ShowFrame()
        .End();
    Session s;
    ASSERT_EQ(s.Load(movie.Finish()), 1);
    // Each tag walked asks the host whether resources are pending: the
    // calls of the step count the tags.
    const uint64_t before = s.host.calls;
    const Lines lines = s.StepLines();
    EXPECT_GT(Matching(lines, "trace ").size(), 10u);
    EXPECT_LE(s.host.calls - before, 2 * uint64_t(swf::script::ActionVM::StepBudget));
    EXPECT_TRUE(Matching(lines, "PC_SI_NotifyError").empty());
}

}  // namespace
