/*
 * Checks tick-to-calendar conversion against fixed dates, then the clock in virtual mode, where it
 * stands still between advances, and in real mode.
 */
#include <gtest/gtest.h>

#include "platform/os/OSTime.h"

TEST(OSTimeTest, CalendarOfKnownTimes) {
    // Months and days of the year count from 0, weekdays from Sunday as 0. In the second case, 59
    // days after 1 January is 29 February (31 + 28 = 59), weekday (6 + 59) % 7 = 2, and 1500 ms
    // splits into 1 s and 500 ms.
    struct Case { OSTime ticks; int year, mon, mday, hour, min, sec, msec, wday, yday; };
    const Case cases[] = {
        {0, 2000, 0, 1, 0, 0, 0, 0, 6, 0},  // the console epoch is a Saturday
        {OSSecondsToTicks(59 * 86400LL) + OSMillisecondsToTicks(1500), 2000, 1, 29, 0, 0, 1, 500, 2, 59},
        {OSSecondsToTicks(4076LL * 86400 + 15 * 3600 + 19 * 60 + 39), 2011, 1, 28, 15, 19, 39, 0, 1, 58},
    };
    for (const Case& c : cases) {
        OSCalendarTime t{};
        OSTicksToCalendarTime(c.ticks, &t);
        EXPECT_EQ(c.year, t.year);
        EXPECT_EQ(c.mon, t.mon);
        EXPECT_EQ(c.mday, t.mday);
        EXPECT_EQ(c.hour, t.hour);
        EXPECT_EQ(c.min, t.min);
        EXPECT_EQ(c.sec, t.sec);
        EXPECT_EQ(c.msec, t.msec);
        EXPECT_EQ(c.wday, t.wday);
        EXPECT_EQ(c.yday, t.yday);
    }
}

TEST(OSTimeTest, VirtualTimeAdvancesOnlyWhenAsked) {
    OSSetVirtualTime(true);
    OSTime a = OSGetTime();
    EXPECT_EQ(a, OSGetTime());
    OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
    EXPECT_EQ(a + OS_TIMER_CLOCK / 60, OSGetTime());
    OSSetVirtualTime(false);
}

TEST(OSTimeTest, RealTimeIsMonotonic) {
    OSTime a = OSGetTime();
    OSTime b = OSGetTime();
    EXPECT_LE(a, b);
    EXPECT_GT(a, OSSecondsToTicks(20LL * 365 * 86400));  // well after 2020
}
