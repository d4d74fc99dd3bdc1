// The poll's pacing on a clock of the test's own: the same answers on an idle
// or a loaded machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/os/OSPollPacing.h"

namespace {

using Clock = OSPollPacing::Clock;
using std::chrono::microseconds;

// A thread polls a flag for 150 ms, each round taking 1 us: plain yields for
// the first 50 us, then sleeps of 25, 50, 100, 200 and 250 us, never longer (a
// change is seen at most 250 us late), and about 600 wakes instead of the
// 150,000 rounds of a spinning poll.
TEST(OSPollPacingTest, APollYieldsThenSleepsDoublingToAQuarterMillisecond) {
    OSPollPacing pacing;
    Clock::time_point now{};
    pacing.Returned(now - microseconds(1000));  // the last yield was long ago: work came first
    const Clock::time_point start = now, end = now + std::chrono::milliseconds(150);
    int yields = 0, sleeps = 0;
    Clock::duration longest{}, slept{};
    std::vector<long> firstSleeps;
    while (now < end) {
        const OSPollPacing::Wait wait = pacing.Next(now);
        ASSERT_NE(OSPollPacing::Wait::SleepUntil, wait.kind);
        if (wait.kind == OSPollPacing::Wait::Yield) {
            ++yields;
            EXPECT_LT(now - start, microseconds(50)) << "yields only at first";
        } else {
            ++sleeps;
            if (firstSleeps.size() < 5) {
                firstSleeps.push_back(long(std::chrono::duration_cast<microseconds>(wait.duration).count()));
            }
            longest = std::max(longest, wait.duration);
            slept += wait.duration;
            now += wait.duration;
        }
        now += microseconds(1);
        pacing.Returned(now);
    }
    EXPECT_EQ(50, yields);
    EXPECT_EQ((std::vector<long>{25, 50, 100, 200, 250}), firstSleeps);
    EXPECT_EQ(microseconds(250), longest);
    EXPECT_GT(sleeps, 500);
    EXPECT_LT(sleeps, 700);
    EXPECT_GT(slept, std::chrono::milliseconds(145));
}

// Work between yields (more than 20 us) starts the pacing over.
TEST(OSPollPacingTest, WorkBetweenYieldsStartsOverWithPlainYields) {
    OSPollPacing pacing;
    Clock::time_point now{};
    for (int i = 0; i < 200; ++i) {
        const OSPollPacing::Wait wait = pacing.Next(now);
        if (wait.kind == OSPollPacing::Wait::SleepFor) now += wait.duration;
        pacing.Returned(now);
        now += microseconds(1);
    }
    now += microseconds(21);  // work
    EXPECT_EQ(OSPollPacing::Wait::Yield, pacing.Next(now).kind);
    pacing.Returned(now);
    now += microseconds(60);  // polling again, past the spin time
    pacing.Returned(now - microseconds(1));
    const OSPollPacing::Wait first = pacing.Next(now);
    ASSERT_EQ(OSPollPacing::Wait::SleepFor, first.kind);
    EXPECT_EQ(microseconds(25), first.duration);
}

// A value read as quiet until some time in the last two rounds: one sleep
// until then. Read in one round only, or already due: the usual pacing.
TEST(OSPollPacingTest, AQuietValueReadTwiceSleepsUntilItMayChange) {
    OSPollPacing pacing;
    Clock::time_point now{};
    const Clock::time_point due = now + std::chrono::milliseconds(16);
    pacing.QuietUntil(due);
    EXPECT_EQ(OSPollPacing::Wait::Yield, pacing.Next(now).kind) << "read once";
    pacing.Returned(now);
    now += microseconds(1);
    pacing.QuietUntil(due);
    const OSPollPacing::Wait wait = pacing.Next(now);
    ASSERT_EQ(OSPollPacing::Wait::SleepUntil, wait.kind);
    EXPECT_EQ(due, wait.until);
    pacing.Returned(due);
    pacing.QuietUntil(due);
    EXPECT_NE(OSPollPacing::Wait::SleepUntil, pacing.Next(due).kind) << "due already";
}

// The hint covers only the poll right after the read: read once in the
// middle of a poll of something else, it holds nothing up (a sleep until the
// hint's time, 2 s away, would miss a change for 2 s).
TEST(OSPollPacingTest, AQuietHintReadOnceDoesNotHoldUpAPollOfSomethingElse) {
    OSPollPacing pacing;
    Clock::time_point now{};
    pacing.Returned(now - microseconds(1000));
    const OSPollPacing::Wait first = pacing.Next(now);
    EXPECT_EQ(OSPollPacing::Wait::Yield, first.kind);
    pacing.Returned(now);
    pacing.QuietUntil(now + std::chrono::seconds(2));  // the last read of the quiet value
    for (int round = 0; round < 100; ++round) {
        now += microseconds(1);
        const OSPollPacing::Wait wait = pacing.Next(now);
        ASSERT_NE(OSPollPacing::Wait::SleepUntil, wait.kind) << round;
        if (wait.kind == OSPollPacing::Wait::SleepFor) {
            EXPECT_LE(wait.duration, OSPollPacing::kLongestSleep) << round;
            now += wait.duration;
        }
        pacing.Returned(now);
    }
}

}  // namespace
