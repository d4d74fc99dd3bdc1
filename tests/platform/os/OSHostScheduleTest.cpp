// Virtual-time runs: a thread of ours that never idles is a fatal error that
// names it, instead of a run that hangs or moves on at a wall-clock moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

std::atomic<bool> gSpin{true};

void* Spin(void*) {
    while (gSpin.load()) {
    }
    return nullptr;
}

TEST(OSHostScheduleDeathTest, AThreadThatNeverIdlesIsFatalAndNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OSSetVirtualTime(true);
            OSHostSetSpinLimit(300);
            static OSThread spinner;
            OSCreateThread(&spinner, &Spin, nullptr, nullptr, 0, 16, 0, "Spinner 7");
            OSResumeThread(&spinner);  // the main thread settles after a start
            std::exit(0);
        },
        ::testing::ExitedWithCode(226), "thread \"Spinner 7\" never became idle");
}

void* Starved(void*) {
    // Busy, but off the CPU: as a thread waiting for a core on a loaded host.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return nullptr;
}

TEST(OSHostScheduleDeathTest, ABusyThreadThatBurnsNoCpuIsWaitedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OSSetVirtualTime(true);
            OSHostSetSpinLimit(100);
            static OSThread starved;
            OSCreateThread(&starved, &Starved, nullptr, nullptr, 0, 16, 0, "Starved");
            OSResumeThread(&starved);  // settles: six spin limits of wall time
            OSJoinThread(&starved, nullptr);
            std::fprintf(stderr, "settled\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "settled");
}

TEST(OSHostScheduleTest, WindowedRunsNeverSettle) {
    ASSERT_FALSE(OSIsVirtualTime());
    gSpin.store(true);
    OSThread spinner;
    ASSERT_TRUE(OSCreateThread(&spinner, &Spin, nullptr, nullptr, 0, 16, 0, "Spinner"));
    OSResumeThread(&spinner);  // returns at once
    OSHostSettle();
    EXPECT_FALSE(OSHostIsMainThread());
    gSpin.store(false);
    OSJoinThread(&spinner, nullptr);
}

}  // namespace
