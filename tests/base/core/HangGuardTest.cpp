// A main-thread wait of a headless run ends as a fatal error naming what it
// waited for once a whole limit passes without progress elsewhere; in a
// window, off the main thread, within the limit or while the work moves it is
// left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/core/HangGuard.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"

namespace {

using namespace std::chrono_literals;

class HangGuardTest : public testing::Test {
protected:
    void SetUp() override {
        OSSetVirtualTime(true);
        HostGetOptions().headless = true;
    }
    void TearDown() override {
        HostGetOptions().headless = false;
        OSSetVirtualTime(false);
    }
};

TEST_F(HangGuardTest, HeadlessMainThreadWaitOverItsLimitIsFatalNamingIt) {
    EXPECT_EXIT(
        {
            const HangGuard guard("the start-up worker", 1ms);
            std::this_thread::sleep_for(20ms);
            guard.Check();
        },
        testing::ExitedWithCode(226), "Headless run stuck: waited over 0.001 s for the start-up worker");
}

// Work that moves on, however slowly: a millisecond of it per look, until it stops.
std::chrono::nanoseconds gWork{0};
bool gWorkStopped = false;
std::chrono::nanoseconds SlowWork() { return gWorkStopped ? gWork : gWork += 1ms; }

TEST_F(HangGuardTest, AWaitIsJudgedByProgressNotWallTime) {
    gWorkStopped = false;
    // Many limits of wall time, as on a loaded host: the work moved in each.
    const HangGuard guard("slow work", 2ms, &SlowWork);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(5ms);
        guard.Check();
    }
    // Then a whole limit without progress.
    EXPECT_EXIT(
        {
            gWorkStopped = true;
            std::this_thread::sleep_for(5ms);
            guard.Check();
        },
        testing::ExitedWithCode(226), "Headless run stuck: waited over 0.002 s for slow work");
}

TEST_F(HangGuardTest, TheWaitersOwnSpinningIsNoProgress) {
    EXPECT_EXIT(
        {
            // A worker that never gets going, and a main thread that polls it
            // without yielding: all the CPU time the process spends is the waiter's.
            std::promise<void> never;
            std::thread worker([future = never.get_future()] { future.wait(); });
            worker.detach();
            const HangGuard guard("a hung worker", 2ms);
            const auto until = std::chrono::steady_clock::now() + 200ms;
            volatile unsigned spin = 0;
            while (std::chrono::steady_clock::now() < until) {
                for (int i = 0; i < 10000; ++i) spin = spin + 1;
                guard.Check();
            }
        },
        testing::ExitedWithCode(226), "Headless run stuck: waited over 0.002 s for a hung worker");
}

TEST_F(HangGuardTest, WaitsItMustLeaveAlone) {
    {
        const HangGuard guard("within the limit");
        guard.Check();  // returns
    }
    {
        HostGetOptions().headless = false;  // a window: a person can end it
        const HangGuard guard("a window's wait", 1ms);
        std::this_thread::sleep_for(5ms);
        guard.Check();
        HostGetOptions().headless = true;
    }
    std::thread other([] {
        const HangGuard guard("another thread's wait", 1ms);
        std::this_thread::sleep_for(5ms);
        guard.Check();
    });
    other.join();
    EXPECT_TRUE(HangGuard::Applies());
}

}  // namespace
