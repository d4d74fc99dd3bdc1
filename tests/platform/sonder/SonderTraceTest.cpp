// The trace: lines reach the registered callback with the depth they were
// written at.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sonder/SonderTrace.h"

namespace {

// Collects traced lines through a callback and checks the text and depth of two lines written at
// successive depths. The callback is removed before the checks.
std::vector<std::pair<std::string, s32>> s_Lines;
void Collect(char* line, s32 depth) { s_Lines.emplace_back(line, depth); }

TEST(SonderTrace, LinesCarryTheirDepth) {
    s_Lines.clear();
    SDR_register_trace_callback(Collect, 0);
    // A change of 0 only reads the depth; expectations are relative to it, and the final -2 undoes
    // both steps.
    const s32 base = SDR_indent(0);
    SDR_indent(1);
    SDR_debug_log("outer(%d)\n", 7);
    SDR_indent(1);
    SDR_debug_log("inner(%s)\n", "x");
    SDR_indent(-2);
    SDR_register_trace_callback(nullptr, 0);
    ASSERT_EQ(s_Lines.size(), 2u);
    EXPECT_EQ(s_Lines[0], std::make_pair(std::string("outer(7)\n"), base + 1));
    EXPECT_EQ(s_Lines[1], std::make_pair(std::string("inner(x)\n"), base + 2));
    EXPECT_EQ(SDR_indent(0), base);
}

}  // namespace
