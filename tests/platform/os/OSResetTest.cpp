// RESET/POWER callbacks, the recorded exits and the locked-cache switch.
#include "platform/os/OSCache.h"
#include "platform/os/OSReset.h"

#include <gtest/gtest.h>

namespace {

// The callbacks take no argument, so their counts live in file-scope variables that outlast a
// test.
int gResets = 0;
int gPowers = 0;
void CountReset() { ++gResets; }
void CountPower() { ++gPowers; }

}  // namespace

TEST(OSResetTest, HostPressesFireOnlyTheMatchingCallback) {
    gResets = gPowers = 0;
    OSHostPressReset();  // nothing installed: harmless
    // Each setter returns the callback it replaces. Null here means none was installed, so a test
    // that leaves one behind would break this.
    EXPECT_EQ(nullptr, OSSetResetCallback(CountReset));
    EXPECT_EQ(nullptr, OSSetPowerCallback(CountPower));
    OSHostPressReset();
    OSHostPressReset();
    OSHostPressPower();
    EXPECT_EQ(2, gResets);
    EXPECT_EQ(1, gPowers);
    // Passing null uninstalls the callback and hands back the old one; the two presses that follow
    // must leave the counts at 2 and 1.
    EXPECT_EQ(CountReset, OSSetResetCallback(nullptr));
    EXPECT_EQ(CountPower, OSSetPowerCallback(nullptr));
    OSHostPressReset();
    OSHostPressPower();
    EXPECT_EQ(2, gResets);
    EXPECT_EQ(1, gPowers);
}

TEST(OSResetTest, ExitsAreRecordedNotPerformed) {
    // The recorded exit outlives a test, so it is cleared before the first check and again at the
    // end. In between, each call simply replaces the exit recorded before it.
    OSHostClearExit();
    EXPECT_EQ(OSHostExit::None, OSHostGetExit());
    OSRestart(0);
    EXPECT_EQ(OSHostExit::Restart, OSHostGetExit());
    OSShutdownSystem();
    EXPECT_EQ(OSHostExit::Shutdown, OSHostGetExit());
    OSReturnToMenu();
    EXPECT_EQ(OSHostExit::ReturnToMenu, OSHostGetExit());
    OSReturnToDataManager();
    EXPECT_EQ(OSHostExit::ReturnToDataManager, OSHostGetExit());
    OSReturnToSetting(1);
    EXPECT_EQ(OSHostExit::ReturnToSetting, OSHostGetExit());
    OSHostClearExit();
}

TEST(OSResetTest, EachExitHasItsStatusAndTraceWord) {
    // None and Shutdown share status 0, so only the name tells them apart: null for None,
    // "shutdown" for the other.
    const struct {
        OSHostExit exit;
        int status;
        const char* name;
    } cases[] = {
        {OSHostExit::None, 0, nullptr},
        {OSHostExit::Restart, 3, "restart"},
        {OSHostExit::Shutdown, 0, "shutdown"},
        {OSHostExit::ReturnToMenu, 4, "menu"},
        {OSHostExit::ReturnToDataManager, 5, "datamanager"},
        {OSHostExit::ReturnToSetting, 6, "setting"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, OSHostExitStatus(c.exit)) << int(c.exit);
        if (c.name == nullptr) {
            EXPECT_EQ(nullptr, OSHostExitName(c.exit));
        } else {
            EXPECT_STREQ(c.name, OSHostExitName(c.exit));
        }
    }
}

TEST(OSResetTest, LockedCacheSwitch) {
    LCEnable();
    EXPECT_TRUE(LCHostIsEnabled());
    LCDisable();
    EXPECT_FALSE(LCHostIsEnabled());
}
