/*
 * Runs one-shot and periodic alarms in real time, with handlers that count their runs in atomics
 * reached through the alarm's user data. User data is set before arming, because the handler
 * dereferences it and may run on another thread straight away. WaitFor polls for expected firings,
 * while fixed sleeps give unwanted ones time to show. Counters are declared before their alarms
 * and so outlive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/OSAlarm.h"
#include "platform/os/OSThread.h"

namespace {

struct Counter {
    std::atomic<int> fired{0};
    std::atomic<bool> interruptsHeld{false};
};

void Count(OSAlarm* alarm, OSContext* context) {
    auto* counter = static_cast<Counter*>(OSGetAlarmUserData(alarm));
    EXPECT_EQ(nullptr, context);
    // Handlers run with "interrupts" disabled: this thread holds them already.
    BOOL level = OSDisableInterrupts();
    // The returned level is the previous state, so 0 means interrupts were already off on entry.
    counter->interruptsHeld = level == 0;
    OSRestoreInterrupts(level);
    // Counted last, so a test that sees the count also sees interruptsHeld stored.
    counter->fired++;
}

// Sleeps 1 ms up to 3000 times, then loads once more so that a firing during the last sleep still
// counts.
bool WaitFor(const std::atomic<int>& value, int atLeast) {
    for (int i = 0; i < 3000 && value.load() < atLeast; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return value.load() >= atLeast;
}

}  // namespace

TEST(OSAlarmTest, OneShotFiresOnceOnTheAlarmThread) {
    Counter counter;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &counter);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(5), Count);
    ASSERT_TRUE(WaitFor(counter.fired, 1));
    // Six times the 5 ms delay, enough for a wrongly repeated firing to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(1, counter.fired.load());
    EXPECT_TRUE(counter.interruptsHeld.load());
}

TEST(OSAlarmTest, PeriodicRepeatsUntilCancelled) {
    Counter counter;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &counter);
    OSSetPeriodicAlarm(&alarm, OSGetTime(), OSMillisecondsToTicks(2), Count);
    ASSERT_TRUE(WaitFor(counter.fired, 5));
    OSCancelAlarm(&alarm);
    int afterCancel = counter.fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(afterCancel, counter.fired.load()) << "nothing runs after OSCancelAlarm returned";
}

TEST(OSAlarmTest, CancelledOrDestroyedAlarmNeverFires) {
    Counter counter;
    OSAlarm kept;
    OSCreateAlarm(&kept);
    OSSetAlarmUserData(&kept, &counter);
    OSSetAlarm(&kept, OSMillisecondsToTicks(20), Count);
    OSCancelAlarm(&kept);
    {
        // Never cancelled: leaving the scope while it is still pending must be enough to stop it.
        OSAlarm dropped;
        OSCreateAlarm(&dropped);
        OSSetAlarmUserData(&dropped, &counter);
        OSSetAlarm(&dropped, OSMillisecondsToTicks(20), Count);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, counter.fired.load());
}

TEST(OSAlarmTest, CancelWithInterruptsDisabledDoesNotDeadlock) {
    Counter counter;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &counter);
    OSSetPeriodicAlarm(&alarm, OSGetTime(), OSMicrosecondsToTicks(100), Count);
    ASSERT_TRUE(WaitFor(counter.fired, 3));
    // Handlers need interrupts disabled too, so a cancel that waited for one while this thread
    // holds them could hang.
    BOOL level = OSDisableInterrupts();
    OSCancelAlarm(&alarm);
    OSRestoreInterrupts(level);
    int afterCancel = counter.fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(afterCancel, counter.fired.load());
}

namespace {
struct Rearm {
    std::atomic<int> fired{0};
};
// Runs 1 and 2 arm the alarm again and run 3 cancels it, giving three firings in all.
void RearmTwice(OSAlarm* alarm, OSContext*) {
    auto* r = static_cast<Rearm*>(OSGetAlarmUserData(alarm));
    if (++r->fired < 3) {
        OSSetAlarm(alarm, OSMillisecondsToTicks(1), RearmTwice);
    } else {
        OSCancelAlarm(alarm);  // a handler may cancel its own alarm
    }
}
}  // namespace

TEST(OSAlarmTest, HandlerMayRearmOrCancelItsOwnAlarm) {
    Rearm r;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &r);
    OSSetAlarm(&alarm, 0, RearmTwice);
    ASSERT_TRUE(WaitFor(r.fired, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(3, r.fired.load());
}
