/*
 * Checks the timing KeyboardInput derives from raw key states: repeats, sticky toggling, clicks,
 * double clicks and the last released key. SetKey only records the incoming state, and the
 * following Update turns it into events that last for that one update. Time passes solely through
 * the step given to Update, so the results don't depend on the real clock. Dropping the singleton
 * clears all key history between tests and between cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/input/KeyboardInput.h"

namespace {

class KeyboardInputTest : public ::testing::Test {
protected:
    void SetUp() override { KeyboardInput::AtExit(); }
    void TearDown() override { KeyboardInput::AtExit(); }
    KeyboardInput& kb() { return *KeyboardInput::Instance(); }

    // Holds key for `seconds` in steps of dt (after a first update that sees
    // the press), records the hold times at which repeats came, then releases.
    std::vector<float> HoldAndCollectRepeats(int key, float seconds, float dt) {
        std::vector<float> repeats;
        kb().SetKey(key, true);
        kb().Update(dt);
        EXPECT_TRUE(kb().IsDownEvent(key));
        EXPECT_FALSE(kb().IsRepeatEvent(key));
        float held = 0.0f;
        // The small slack keeps rounding in the summed steps from cutting off the last one: six
        // steps of 0.05 should still count as a hold of 0.3 s.
        while (held + dt <= seconds + 1e-4f) {
            kb().Update(dt);
            held += dt;
            EXPECT_FALSE(kb().IsDownEvent(key));
            if (kb().IsRepeatEvent(key)) {
                repeats.push_back(held);
            }
        }
        kb().SetKey(key, false);
        kb().Update(dt);
        EXPECT_TRUE(kb().IsUpEvent(key));
        return repeats;
    }
};

TEST_F(KeyboardInputTest, RepeatStartsAfterDelayThenFifteenPerSecond) {
    std::vector<float> repeats = HoldAndCollectRepeats(40, 1.3f, 0.01f);
    ASSERT_FALSE(repeats.empty());
    // Repeats can only appear on an update, so each time is known to within one step of 0.01 s;
    // the tolerance is slightly more than that. The same holds for the gaps below, where 1/15 s =
    // 0.0667 shows up as about 0.06 or 0.07.
    EXPECT_NEAR(0.3f, repeats.front(), 0.011f);
    // From the first repeat to 1.3 s: one second at 15 per second.
    EXPECT_NEAR(16.0, double(repeats.size()), 1.0);
    for (size_t i = 1; i < repeats.size(); ++i) {
        EXPECT_NEAR(1.0f / 15.0f, repeats[i] - repeats[i - 1], 0.011f);
    }
}

TEST_F(KeyboardInputTest, ShortTapTogglesStickyLongHoldDoesNot) {
    struct Case {
        float holdSeconds;
        bool stickyAfter;
    };
    const Case cases[] = {{0.2f, true}, {0.3f, false}};
    for (const Case& c : cases) {
        // Sticky is a toggle that outlives the release, so without a reset the second case would
        // start from the first one's result.
        KeyboardInput::AtExit();
        HoldAndCollectRepeats(7, c.holdSeconds, 0.05f);
        EXPECT_EQ(c.stickyAfter, kb().IsSticky(7)) << c.holdSeconds;
    }
    // A second tap toggles back.
    KeyboardInput::AtExit();
    HoldAndCollectRepeats(7, 0.1f, 0.05f);
    EXPECT_TRUE(kb().IsSticky(7));
    HoldAndCollectRepeats(7, 0.1f, 0.05f);
    EXPECT_FALSE(kb().IsSticky(7));
}

TEST_F(KeyboardInputTest, ClickAfterReleaseDoubleClickOnQuickSecondPress) {
    const float dt = 0.04f;
    const int key = 65;
    // Press and release alone: a click 0.1 s after the release.
    kb().SetKey(key, true);
    kb().Update(dt);
    kb().SetKey(key, false);
    kb().Update(dt);
    std::vector<int> clickUpdates;
    for (int i = 1; i <= 6; ++i) {
        kb().Update(dt);
        EXPECT_FALSE(kb().IsDoubleClickEvent(key));
        if (kb().IsClickEvent(key)) {
            clickUpdates.push_back(i);
        }
    }
    // The updates come 0.04, 0.08 and 0.12 s after the release, and the third is the first one
    // beyond 0.1 s. The click waits that long because a second press could still turn it into a
    // double click.
    EXPECT_EQ(std::vector<int>{3}, clickUpdates) << "0.12 s after the release, once";

    // Press, release, press again within 0.1 s: one double click, no click.
    kb().SetKey(key, true);
    kb().Update(dt);
    kb().SetKey(key, false);
    kb().Update(dt);
    kb().SetKey(key, true);
    // This update sees the second press 0.04 s after the release, inside the 0.1 s window. The
    // pending click is dropped, and letting go of the second press must not start another one,
    // which the loop below checks for 0.24 s.
    kb().Update(dt);
    EXPECT_TRUE(kb().IsDoubleClickEvent(key));
    EXPECT_FALSE(kb().IsClickEvent(key));
    kb().SetKey(key, false);
    for (int i = 0; i < 6; ++i) {
        kb().Update(dt);
        EXPECT_FALSE(kb().IsClickEvent(key)) << "update " << i;
        EXPECT_FALSE(kb().IsDoubleClickEvent(key)) << "update " << i;
    }
}

TEST_F(KeyboardInputTest, LastEventIsHighestReleasedKeyAndBadCodesAreIgnored) {
    kb().SetKey(10, true);
    kb().SetKey(200, true);
    kb().Update(0.1f);
    // Presses don't count as a last event; it is 0 in any update without a release.
    EXPECT_EQ(0, kb().GetLastEvent());
    kb().SetKey(10, false);
    kb().SetKey(200, false);
    kb().Update(0.1f);
    EXPECT_EQ(200, kb().GetLastEvent());
    kb().Update(0.1f);
    EXPECT_EQ(0, kb().GetLastEvent());

    kb().SetKey(-1, true);
    kb().SetKey(256, true);
    kb().SetKey(100000, true);
    kb().Update(0.1f);
    EXPECT_FALSE(kb().IsPressed(-1));
    EXPECT_FALSE(kb().IsPressed(256));
    EXPECT_FALSE(kb().IsDownEvent(100000));
    // Looks at every valid key, so a bad code that wrapped around, such as 256 landing on key 0,
    // would be noticed.
    for (int k = 0; k < KeyboardInput::KEYS; ++k) {
        EXPECT_FALSE(kb().IsPressed(k)) << k;
    }
}

}  // namespace
