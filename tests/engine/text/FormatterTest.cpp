// The formatting state (a stack of font information and one of layout values)
// and the formatted text it describes, a tree of runs.
#include <gtest/gtest.h>

#include <string>

#include "base/threads/Thread.h"
#include "engine/text/FontStyle.h"
#include "engine/text/FormatTextTree.h"
#include "engine/text/Formatter.h"

namespace {

Formatter::FontInfo Info(float height, ColorRGBA colour) { return {nullptr, FontStyle(height, colour)}; }

TEST(FormatterTest, StacksNestAndUnwindIndependently) {
    Formatter f;
    EXPECT_EQ(nullptr, f.GetFont());
    EXPECT_EQ(7.5f, f.GetValue(7.5f));

    Formatter::FontInfo body = Info(16.0f, ColorRGBA::WHITE);
    f.PushFont(body);
    f.PushValue(2.0f);
    f.PushFont(Info(32.0f, ColorRGBA::RED));
    f.PushValue(-4.0f);
    f.PushValue(8.0f);
    // What was pushed is a copy: changing the source later changes nothing.
    body.style.SetHeight(99.0f);

    ASSERT_NE(nullptr, f.GetFont());
    EXPECT_EQ(32.0f, f.GetFont()->style.GetHeight());
    EXPECT_EQ(ColorRGBA::RED, f.GetFont()->style.GetColour());
    EXPECT_EQ(8.0f, f.GetValue(0.0f));
    EXPECT_EQ(2u, f.GetFontDepth());
    EXPECT_EQ(3u, f.GetValueDepth());

    // Unwinding one stack leaves the other where it was.
    EXPECT_TRUE(f.PopFont());
    EXPECT_EQ(16.0f, f.GetFont()->style.GetHeight());
    EXPECT_EQ(ColorRGBA::WHITE, f.GetFont()->style.GetColour());
    EXPECT_EQ(8.0f, f.GetValue(0.0f));
    EXPECT_TRUE(f.PopValue());
    EXPECT_EQ(-4.0f, f.GetValue(0.0f));
    EXPECT_TRUE(f.PopValue());
    EXPECT_EQ(2.0f, f.GetValue(0.0f));
    EXPECT_EQ(16.0f, f.GetFont()->style.GetHeight());

    EXPECT_TRUE(f.PopFont());
    EXPECT_TRUE(f.PopValue());
    EXPECT_EQ(nullptr, f.GetFont());
    EXPECT_EQ(1.0f, f.GetValue(1.0f));
}

TEST(FormatterTest, StrayPopsAreRefusedAndClearEmptiesBoth) {
    Formatter f;
    EXPECT_FALSE(f.PopFont());
    EXPECT_FALSE(f.PopValue());
    f.PushFont(Info(10.0f, ColorRGBA::BLUE));
    f.PushValue(3.0f);
    // One more closing than opening: the extra one changes nothing.
    EXPECT_TRUE(f.PopValue());
    EXPECT_FALSE(f.PopValue());
    EXPECT_EQ(1u, f.GetFontDepth());
    EXPECT_EQ(0u, f.GetValueDepth());
    EXPECT_EQ(10.0f, f.GetFont()->style.GetHeight());
    f.PushValue(5.0f);
    f.Clear();
    EXPECT_EQ(0u, f.GetFontDepth());
    EXPECT_EQ(0u, f.GetValueDepth());
    EXPECT_EQ(nullptr, f.GetFont());
    EXPECT_FALSE(f.PopFont());
}

TEST(FormatTextTreeTest, RunsNestAndReadInTreeOrder) {
    // "Hi <big>there <red>you</red></big>!" as runs.
    FormatTextTree tree;
    const Formatter::FontInfo plain = Info(16.0f, ColorRGBA::WHITE);
    const Formatter::FontInfo big = Info(24.0f, ColorRGBA::WHITE);
    const Formatter::FontInfo red = Info(24.0f, ColorRGBA::RED);
    tree.AddRun(nullptr, String("Hi "), plain);
    const FormatTextTree::Run* bigRun = tree.AddRun(tree.GetRoot(), String("there "), big);
    ASSERT_NE(nullptr, bigRun);
    const FormatTextTree::Run* redRun = tree.AddRun(bigRun, String("you"), red);
    ASSERT_NE(nullptr, redRun);
    tree.AddRun(nullptr, String("!"), plain);

    EXPECT_STREQ("Hi there you!", tree.GetText().c_str());
    EXPECT_EQ(4u, tree.GetRunCount());
    const FormatTextTree::Run* root = tree.GetRoot();
    ASSERT_EQ(3u, root->GetChildCount());
    EXPECT_EQ(bigRun, root->GetChild(1));
    EXPECT_EQ(nullptr, root->GetChild(3));
    EXPECT_EQ(root, bigRun->GetParent());
    EXPECT_EQ(bigRun, redRun->GetParent());
    EXPECT_EQ(ColorRGBA::RED, redRun->GetFont().style.GetColour());
    EXPECT_EQ(24.0f, bigRun->GetFont().style.GetHeight());
    EXPECT_STREQ("!", root->GetChild(2)->GetText().c_str());

    // A run of another tree is no parent here.
    FormatTextTree other;
    EXPECT_EQ(nullptr, tree.AddRun(other.GetRoot(), String("x"), plain));
    EXPECT_EQ(nullptr, other.AddRun(redRun, String("x"), plain));
    EXPECT_EQ(4u, tree.GetRunCount());
    EXPECT_EQ(0u, other.GetRunCount());

    tree.Clear();
    EXPECT_EQ(0u, tree.GetRunCount());
    EXPECT_EQ(0u, tree.GetRoot()->GetChildCount());
    EXPECT_STREQ("", tree.GetText().c_str());
}

struct DeepResult {
    std::size_t runs = 0;
    bool textMatches = false;
};

// Builds, reads and frees a chain of runs on the calling thread.
unsigned BuildReadAndFreeDeepTree(ThreadArgument const& arg) {
    constexpr int kDepth = 50000;
    DeepResult& result = *static_cast<DeepResult*>(arg.argument);
    std::string expected;
    FormatTextTree tree;
    const FormatTextTree::Run* run = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        const char c = char('a' + i % 26);
        expected += c;
        run = tree.AddRun(run, String(std::string(1, c).c_str()), Info(16.0f, ColorRGBA::WHITE));
    }
    result.runs = tree.GetRunCount();
    result.textMatches = expected == tree.GetText().c_str();
    return 0;  // the tree is freed here
}

TEST(FormatTextTreeTest, DeepNestingIsReadAndFreedWithoutRecursion) {
    // On a thread of the default stack (64 KB, a quarter of a megabyte on
    // the host): a walk that recursed per level would overflow it many times
    // over, while the runs fit the default heap.
    DeepResult result;
    Thread thread(Thread::Body(&BuildReadAndFreeDeepTree), &result, 16, 0, 0, "DeepTree");
    ASSERT_TRUE(Thread::Join(thread.osThread));
    EXPECT_EQ(50000u, result.runs);
    EXPECT_TRUE(result.textMatches);
}

}  // namespace
