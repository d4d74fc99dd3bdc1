// The frame barrier of virtual-time runs on real threads (also run under
// ThreadSanitizer): work handed over in a frame is done when the main thread
// looks, sleepers wake at their frame, never at a wall-clock moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/OSAlarm.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

constexpr OSTime kField = OS_TIMER_CLOCK / 60;

// A chain of workers: each job runs, records the frame it ran in, and hands a
// job to the next worker; the last one signals `done`. A worker's job may first
// sleep on the clock.
struct Chain {
    static constexpr int kWorkers = 3;
    OSThread threads[kWorkers];
    OSSemaphore work[kWorkers];
    OSSemaphore done;
    std::atomic<bool> stop{false};
    std::atomic<int> frame{0};
    std::atomic<int> ranAt[kWorkers];
    std::atomic<int> runs{0};
    OSTime sleepTicks[kWorkers] = {};

    struct Arg {
        Chain* chain;
        int index;
    };
    Arg args[kWorkers];

    static void* Body(void* raw) {
        auto* arg = static_cast<Arg*>(raw);
        Chain& c = *arg->chain;
        for (;;) {
            OSWaitSemaphore(&c.work[arg->index]);
            if (c.stop.load()) return nullptr;
            if (c.sleepTicks[arg->index] > 0) OSSleepTicks(c.sleepTicks[arg->index]);
            c.ranAt[arg->index].store(c.frame.load());
            ++c.runs;
            if (arg->index + 1 < kWorkers) {
                OSSignalSemaphore(&c.work[arg->index + 1]);
            } else {
                OSSignalSemaphore(&c.done);
            }
        }
    }

    void Start() {
        OSInitSemaphore(&done, 0);
        static const char* const names[kWorkers] = {"Chain A", "Chain B", "Chain C"};
        for (int i = 0; i < kWorkers; ++i) {
            OSInitSemaphore(&work[i], 0);
            ranAt[i].store(-1);
            args[i] = Arg{this, i};
            ASSERT_TRUE(OSCreateThread(&threads[i], &Body, &args[i], nullptr, 0, 16, 0, names[i]));
            OSResumeThread(&threads[i]);
        }
    }
    void Stop() {
        stop.store(true);
        for (int i = 0; i < kWorkers; ++i) OSSignalSemaphore(&work[i]);
        for (int i = 0; i < kWorkers; ++i) OSJoinThread(&threads[i], nullptr);
    }
    // One frame's end as the video stand-in makes it.
    void EndFrame() {
        OSAdvanceVirtualTime(kField);
        ++frame;
    }
};

class FrameBarrierTest : public ::testing::Test {
protected:
    void SetUp() override { OSSetVirtualTime(true); }
    void TearDown() override { OSSetVirtualTime(false); }
};

TEST_F(FrameBarrierTest, ChainedJobsHandedOverByTheMainThreadAreDoneWhenItLooks) {
    Chain chain;
    chain.Start();
    for (int round = 0; round < 200; ++round) {
        OSSignalSemaphore(&chain.work[0]);
        // No job waits on the clock: the whole chain ran in this frame.
        ASSERT_EQ(1, OSTryWaitSemaphore(&chain.done)) << "round " << round;
        for (int i = 0; i < Chain::kWorkers; ++i) EXPECT_EQ(round, chain.ranAt[i].load());
        chain.EndFrame();
    }
    EXPECT_EQ(600, chain.runs.load());
    chain.Stop();
}

TEST_F(FrameBarrierTest, AJobThatSleepsOnTheClockEndsItsChainAtTheFrameItsSleepEnds) {
    Chain chain;
    chain.sleepTicks[1] = 2 * kField + 1;  // B sleeps into the third frame boundary
    chain.Start();
    for (int round = 0; round < 20; ++round) {
        const int posted = chain.frame.load();
        OSSignalSemaphore(&chain.work[0]);
        EXPECT_EQ(posted, chain.ranAt[0].load());
        int frames = 0;
        while (OSTryWaitSemaphore(&chain.done) == 0) {
            // However long the host takes, nothing moves between frames.
            if (round == 0 && frames == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(1, chain.runs.load() % 3) << "B is asleep, C not yet run";
            chain.EndFrame();
            ++frames;
            ASSERT_LT(frames, 10);
        }
        // Released at the third boundary; the rest of the chain followed at once.
        EXPECT_EQ(3, frames) << "round " << round;
        EXPECT_EQ(posted + 2, chain.ranAt[1].load());
        EXPECT_EQ(posted + 2, chain.ranAt[2].load());
    }
    chain.Stop();
}

// A worker posting to another from its own sleep: the frame barrier (not the
// main thread's hand-over) must wait for the chain it starts.
TEST_F(FrameBarrierTest, WorkPostedByASleeperAtTheFrameEndRunsBeforeTheNextFrame) {
    Chain chain;
    chain.Start();
    struct Timer {
        Chain* chain;
        std::atomic<bool> stop{false};
    } timer{&chain};
    OSThread timerThread;
    ASSERT_TRUE(OSCreateThread(
        &timerThread,
        [](void* raw) -> void* {
            auto* t = static_cast<Timer*>(raw);
            while (!t->stop.load()) {
                OSSleepTicks(5 * kField);  // every fifth frame
                OSSignalSemaphore(&t->chain->work[0]);
            }
            return nullptr;
        },
        &timer, nullptr, 0, 16, 0, "Timer"));
    OSResumeThread(&timerThread);
    std::vector<int> completed;
    for (int f = 0; f < 40; ++f) {
        chain.EndFrame();
        while (OSTryWaitSemaphore(&chain.done) > 0) completed.push_back(chain.frame.load());
    }
    EXPECT_EQ((std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40}), completed);
    timer.stop.store(true);
    // Its last sleep ends at a frame: the join lets the clock run to it.
    OSJoinThread(&timerThread, nullptr);
    chain.Stop();
}

TEST_F(FrameBarrierTest, MainSleepMovesTheClockOnlyForASleeperAndWakesItOnTime) {
    std::atomic<OSTime> wokeAt{0};
    OSThread sleeper;
    ASSERT_TRUE(OSCreateThread(
        &sleeper,
        [](void* raw) -> void* {
            OSSleepTicks(OSMillisecondsToTicks(5));
            static_cast<std::atomic<OSTime>*>(raw)->store(OSGetTime());
            return nullptr;
        },
        &wokeAt, nullptr, 0, 16, 0, "Sleeper"));
    const OSTime start = OSGetTime();
    OSResumeThread(&sleeper);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, wokeAt.load()) << "wall time never ends a sleep on the virtual clock";
    for (int ms = 1; ms <= 4; ++ms) {
        OSSleepTicks(OSMillisecondsToTicks(1));
        EXPECT_EQ(0, wokeAt.load()) << ms << " ms";
    }
    OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(start + OSMillisecondsToTicks(5), wokeAt.load());
    OSJoinThread(&sleeper, nullptr);
    const OSTime after = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(3));
    EXPECT_EQ(after, OSGetTime()) << "nobody sleeps on the clock any more";
}

TEST_F(FrameBarrierTest, AThreadBlockedOnAMutexTheMainThreadHeldRunsBeforeTheUnlockReturns) {
    OSMutex mutex;
    OSInitMutex(&mutex);
    struct Shared {
        OSMutex* mutex;
        std::atomic<int> entered{0};
    } shared{&mutex};
    OSThread thread;
    OSLockMutex(&mutex);
    ASSERT_TRUE(OSCreateThread(
        &thread,
        [](void* raw) -> void* {
            auto* s = static_cast<Shared*>(raw);
            for (int i = 0; i < 100; ++i) {
                OSLockMutex(s->mutex);
                ++s->entered;
                OSUnlockMutex(s->mutex);
                OSSleepTicks(kField);
            }
            return nullptr;
        },
        &shared, nullptr, 0, 16, 0, "Locker"));
    OSResumeThread(&thread);
    EXPECT_EQ(0, shared.entered.load()) << "blocked on the main thread's lock: idle";
    OSUnlockMutex(&mutex);
    EXPECT_EQ(1, shared.entered.load());
    for (int f = 2; f <= 100; ++f) {
        OSLockMutex(&mutex);
        OSAdvanceVirtualTime(kField);  // its sleep ends, it blocks on the lock again
        EXPECT_EQ(f - 1, shared.entered.load());
        OSUnlockMutex(&mutex);
        EXPECT_EQ(f, shared.entered.load());
    }
    OSJoinThread(&thread, nullptr);
}


// Alarms with virtual time: what a handler records, and when.
struct AlarmLog {
    std::atomic<int> fired{0};
    std::atomic<OSTime> lastAt{0};
    OSSemaphore* signal = nullptr;
    static void Handler(OSAlarm* alarm, OSContext*) {
        auto* log = static_cast<AlarmLog*>(OSGetAlarmUserData(alarm));
        log->lastAt.store(OSGetTime());
        ++log->fired;
        if (log->signal != nullptr) OSSignalSemaphore(log->signal);
    }
};

TEST_F(FrameBarrierTest, AnAlarmFiresWhenTheVirtualClockReachesItNeverOnTheWallClock) {
    AlarmLog log;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &log);
    const OSTime start = OSGetTime();
    OSSetAlarm(&alarm, OSMillisecondsToTicks(10), &AlarmLog::Handler);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    OSHostSettle();
    EXPECT_EQ(0, log.fired.load()) << "the clock stands: however long the wall time, not due";
    OSAdvanceVirtualTime(OSMillisecondsToTicks(9));
    EXPECT_EQ(0, log.fired.load());
    // The frame's end moves the clock past it: fired at its own moment, and
    // done before the advance returns.
    OSAdvanceVirtualTime(kField);
    EXPECT_EQ(1, log.fired.load());
    EXPECT_EQ(start + OSMillisecondsToTicks(10), log.lastAt.load());
    OSAdvanceVirtualTime(10 * kField);
    EXPECT_EQ(1, log.fired.load()) << "one-shot";
}

TEST_F(FrameBarrierTest, APeriodicAlarmFiresAtEachPeriodWithinTheFramesItSpans) {
    AlarmLog log;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &log);
    const OSTime period = OSMillisecondsToTicks(20);
    const OSTime start = OSGetTime() + OSMillisecondsToTicks(5);
    OSSetPeriodicAlarm(&alarm, start, period, &AlarmLog::Handler);
    for (int frame = 1; frame <= 60; ++frame) {
        OSAdvanceVirtualTime(kField);
        // Due at start + k * period for k = 0, 1, ...: all of those up to now.
        const OSTime now = OSGetTime();
        const int due = now < start ? 0 : int((now - start) / period) + 1;
        ASSERT_EQ(due, log.fired.load()) << "frame " << frame;
        if (due > 0) {
            EXPECT_EQ(start + (due - 1) * period, log.lastAt.load());
        }
    }
    OSCancelAlarm(&alarm);
    OSAdvanceVirtualTime(10 * kField);
    EXPECT_EQ(50, log.fired.load());
}

TEST_F(FrameBarrierTest, AMainThreadWaitingForAnAlarmMovesTheClockToIt) {
    OSSemaphore signal;
    OSInitSemaphore(&signal, 0);
    AlarmLog log;
    log.signal = &signal;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &log);
    const OSTime start = OSGetTime();
    OSSetAlarm(&alarm, 3 * kField, &AlarmLog::Handler);
    OSWaitSemaphore(&signal);  // no frame ends meanwhile: the wait itself moves the clock
    EXPECT_EQ(start + 3 * kField, OSGetTime());
    EXPECT_EQ(1, log.fired.load());
    // A sleep past an alarm runs it on the way.
    OSSetAlarm(&alarm, OSMillisecondsToTicks(2), &AlarmLog::Handler);
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(2, log.fired.load());
    EXPECT_EQ(start + 3 * kField + OSMillisecondsToTicks(2), log.lastAt.load());
}

TEST_F(FrameBarrierTest, AnAlarmPendingAcrossASwitchToWallTimeKeepsWhatItHadLeft) {
    AlarmLog log;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &log);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(30), &AlarmLog::Handler);
    OSAdvanceVirtualTime(OSMillisecondsToTicks(10));
    OSSetVirtualTime(false);  // 20 ms left, now on the wall clock
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, log.fired.load()) << "not fired at the switch";
    for (int i = 0; i < 3000 && log.fired.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1, log.fired.load());
    OSSetVirtualTime(true);  // TearDown's switch expects virtual time
}

}  // namespace
