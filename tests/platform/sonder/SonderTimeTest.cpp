// The host counters in a window run: counted from their first use, so a
// host that has been up for weeks does not bring the 32-bit wrap near.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/host/HostOptions.h"
#include "platform/sonder/SonderTime.h"

namespace {

// Taken during static initialisation, before any test reads the counters.
const std::chrono::steady_clock::time_point s_ProcessStart = std::chrono::steady_clock::now();

class SonderTimeTest : public testing::Test {
protected:
    void SetUp() override {
        savedHeadless = HostGetOptions().headless;
        HostGetOptions().headless = false;  // the host clock, not the stepped one
        SDR_ms_count_use_host();
    }
    void TearDown() override { HostGetOptions().headless = savedHeadless; }
    bool savedHeadless = false;
};

TEST_F(SonderTimeTest, HostCountersStartAtTheirFirstUse) {
    const u32 ms = SDR_ms_count();
    const u32 us = SDR_us_count();
    const auto alive =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s_ProcessStart).count();
    // No more than this process has lived, give or take a second (the host's
    // uptime would be far more).
    EXPECT_LE(ms, u64(alive) + 1000) << "alive " << alive << " ms";
    // One origin for both: the microseconds, read after, are the same time.
    EXPECT_GE(us / 1000, ms);
    EXPECT_LE(us / 1000 - ms, 1000u);
}

}  // namespace
