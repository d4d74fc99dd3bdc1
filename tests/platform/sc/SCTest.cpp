// System settings from the program's options with console defaults.
#include "platform/sc/SC.h"

#include "platform/host/HostOptions.h"

#include <gtest/gtest.h>

TEST(SCTest, LanguageFromOptionsOrEnglish) {
    struct Case { int option; u8 want; };
    // 0 and 9 are accepted while 10 and -5 fall back to English, as the unset -1 does.
    const Case cases[] = {{-1, SC_LANG_ENGLISH}, {2, SC_LANG_GERMAN}, {0, SC_LANG_JAPANESE},
                          {9, SC_LANG_KOREAN},   {10, SC_LANG_ENGLISH}, {-5, SC_LANG_ENGLISH}};
    for (const Case& c : cases) {
        HostGetOptions().language = c.option;
        EXPECT_EQ(c.want, SCGetLanguage()) << c.option;
    }
    HostGetOptions().language = -1;
    EXPECT_EQ(SC_STATUS_READY, SCCheckStatus());
}

TEST(SCTest, AspectAndProgressiveDefaultsAndOverrides) {
    EXPECT_EQ(SC_ASPECT_RATIO_4x3, SCGetAspectRatio());
    EXPECT_EQ(0, SCGetProgressiveMode());
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    SCHostSetProgressiveMode(1);
    EXPECT_EQ(SC_ASPECT_RATIO_16x9, SCGetAspectRatio());
    EXPECT_EQ(1, SCGetProgressiveMode());
    // -1 removes an override, so the defaults checked at the top return and later tests start from
    // them.
    SCHostSetAspectRatio(-1);
    SCHostSetProgressiveMode(-1);
    EXPECT_EQ(SC_ASPECT_RATIO_4x3, SCGetAspectRatio());
    EXPECT_EQ(0, SCGetProgressiveMode());
}

TEST(SCTest, BusyForExactlyTheRequestedCalls) {
    struct Case { s32 calls; int busy; };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {-2, 0}};
    for (const Case& c : cases) {
        // Each status check uses up one busy answer: after 3, the loop counts three and the fourth
        // check ends it. A negative count acts as 0. The cap of 100 keeps a status stuck at busy
        // from hanging the test.
        SCHostSetBusyCalls(c.calls);
        int busy = 0;
        while (SCCheckStatus() == SC_STATUS_BUSY && busy < 100) ++busy;
        EXPECT_EQ(c.busy, busy) << c.calls;
        EXPECT_EQ(SC_STATUS_READY, SCCheckStatus());
    }
}
