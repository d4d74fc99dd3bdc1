// A main-thread wait of a headless run ends as a fatal error naming what it
// waited for once its limit has passed; in a window, off the main thread and
// within the limit it is left alone.
#include <gtest/gtest.h>

#include <chrono>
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
