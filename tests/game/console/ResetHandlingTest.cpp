// RESET/POWER flags raised by the OS callbacks, polled into one orderly exit.
#include "game/services/ResetHandling.h"

#include <gtest/gtest.h>

#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"

namespace {

// At namespace scope because the delegate is built from a plain function; SetUp zeroes it so that
// counts don't carry over between tests.
int gCleanUps = 0;
void CountCleanUp() { ++gCleanUps; }

class ResetHandlingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler's state is static and outlives a test, so it is reset on both sides of each
        // one.
        ResetHandling::HostReset();
        gCleanUps = 0;
    }
    void TearDown() override { ResetHandling::HostReset(); }
};

}  // namespace

TEST_F(ResetHandlingTest, NothingHappensWithoutAPress) {
    ResetHandling::Init();
    ResetHandling::Update();
    EXPECT_FALSE(ResetHandling::HasExited());
    EXPECT_EQ(OSHostExit::None, OSHostGetExit());
}

TEST_F(ResetHandlingTest, HostPressesReachTheFlagsOnlyAfterInit) {
    OSHostPressReset();
    EXPECT_FALSE(ResetHandling::IsResetRequested());
    ResetHandling::Init();
    ResetHandling::Init();  // installs once: the callbacks stay ours
    // Setting a callback returns the previous one, so passing the same function reads what was
    // installed without changing it.
    EXPECT_EQ(&ResetHandling::ResetCallback, OSSetResetCallback(&ResetHandling::ResetCallback));
    OSHostPressPower();
    EXPECT_TRUE(ResetHandling::IsPowerDownRequested());
    // The RESET press made before Init is not replayed once the callbacks are in.
    EXPECT_FALSE(ResetHandling::IsResetRequested());
}

TEST_F(ResetHandlingTest, ResetWinsOverPowerAndRunsTheCleanUpOnce) {
    ResetHandling::Init();
    ResetHandling::SetResetCallback(Delegate<void>(&CountCleanUp));
    // Switched on first so that the check for it being off after the exit means something.
    LCEnable();
    // POWER goes first, so a Restart shows precedence rather than order of arrival.
    OSHostPressPower();
    OSHostPressReset();
    ResetHandling::Update();
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    EXPECT_TRUE(ResetHandling::HasExited());
    EXPECT_EQ(1, gCleanUps);
    EXPECT_FALSE(LCHostIsEnabled());
    // The flags stay; the exit is not repeated.
    ResetHandling::Update();
    // A direct call after the exit neither replaces Restart nor runs the clean-up again.
    ResetHandling::PowerDown();
    EXPECT_EQ(1, gCleanUps);
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
}

TEST_F(ResetHandlingTest, DelayHoldsAPendingExitUntilCleared) {
    ResetHandling::Init();
    ResetHandling::SetResetCallback(Delegate<void>(&CountCleanUp));
    ResetHandling::EnableDelay(true);
    OSHostPressPower();
    ResetHandling::Update();
    EXPECT_FALSE(ResetHandling::HasExited());
    EXPECT_EQ(0, gCleanUps);
    ResetHandling::EnableDelay(false);
    // No second press: the request held back by the delay is still pending.
    ResetHandling::Update();
    EXPECT_EQ(OSHostExit::Shutdown, OSHostGetExit());
    EXPECT_EQ(1, gCleanUps);
}

TEST_F(ResetHandlingTest, EmptyCallbackStillExits) {
    ResetHandling::SetResetCallback(Delegate<void>());
    // Exits at once, with no Init, flag or Update before it.
    ResetHandling::ReturnToMenu();
    EXPECT_EQ(OSHostExit::ReturnToMenu, OSHostGetExit());
    EXPECT_TRUE(ResetHandling::HasExited());
}
