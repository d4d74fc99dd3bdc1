// RESET/POWER callbacks, the recorded exits and the locked-cache switch.
#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"

#include <gtest/gtest.h>

namespace {

int gResets = 0;
int gPowers = 0;
void CountReset() { ++gResets; }
void CountPower() { ++gPowers; }

}  // namespace

TEST(OSResetTest, HostPressesFireOnlyTheMatchingCallback) {
    gResets = gPowers = 0;
    OSHostPressReset();  // nothing installed: harmless
    EXPECT_EQ(nullptr, OSSetResetCallback(CountReset));
    EXPECT_EQ(nullptr, OSSetPowerCallback(CountPower));
    OSHostPressReset();
    OSHostPressReset();
    OSHostPressPower();
    EXPECT_EQ(2, gResets);
    EXPECT_EQ(1, gPowers);
    EXPECT_EQ(CountReset, OSSetResetCallback(nullptr));
    EXPECT_EQ(CountPower, OSSetPowerCallback(nullptr));
    OSHostPressReset();
    OSHostPressPower();
    EXPECT_EQ(2, gResets);
    EXPECT_EQ(1, gPowers);
}

TEST(OSResetTest, ExitsAreRecordedNotPerformed) {
    OSHostClearExit();
    EXPECT_EQ(OSHostExit::None, OSHostGetExit());
    OSRestart(0);
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    OSShutdownSystem();
    EXPECT_EQ(OSHostExit::Shutdown, OSHostGetExit());
    OSReturnToMenu();
    EXPECT_EQ(OSHostExit::ReturnToMenu, OSHostGetExit());
    OSHostClearExit();
}

TEST(OSResetTest, LockedCacheSwitch) {
    LCEnable();
    EXPECT_TRUE(LCHostIsEnabled());
    LCDisable();
    EXPECT_FALSE(LCHostIsEnabled());
}
