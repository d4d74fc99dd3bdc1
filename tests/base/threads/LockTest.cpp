/*
 * Runs the locks and the semaphore against real threads. One template drives both lock classes
 * through their common base, and a counter shared by four threads would show lost updates. Where a
 * thread should be blocked, the test sleeps 10 ms and reads an atomic flag, so a slow machine may
 * hide an error but does not cause a false failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/threads/CriticalSection.h"
#include "base/threads/Mutex.h"
#include "base/threads/Semaphore.h"

namespace {

// Both lock classes behave the same: re-entrant for the owner, exclusive for others.
template <class Lock>
void CheckReentrantAndExclusive() {
    Lock lock;
    SynchronizationPrimitive& primitive = lock;
    EXPECT_TRUE(primitive.Lock());
    // The second Lock on the same thread must not block, and it must be matched: the other thread
    // gets in only after two Unlocks.
    EXPECT_TRUE(primitive.Lock());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        primitive.Lock();
        entered = true;
        primitive.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(entered.load());
    primitive.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(entered.load()) << "still held once";
    primitive.Unlock();
    // Joining before the last Unlock would deadlock, since the other thread waits for this lock.
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace

TEST(LockTest, CriticalSectionIsReentrantAndExclusive) { CheckReentrantAndExclusive<CriticalSection>(); }

TEST(LockTest, MutexIsReentrantAndExclusive) { CheckReentrantAndExclusive<Mutex>(); }

TEST(LockTest, CriticalSectionSerialisesCounters) {
    CriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 10000; ++n) {
                cs.Lock();
                // The counter is a plain long, so only the lock keeps two threads from reading the
                // same value and losing a step.
                counter = counter + 1;
                cs.Unlock();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(40000, counter);
}

TEST(SemaphoreTest, TryWaitOnZeroFailsAndLeavesZero) {
    Semaphore sem(0);
    EXPECT_FALSE(sem.TryWait());
    EXPECT_FALSE(sem.TryWait());
    sem.Signal();
    EXPECT_TRUE(sem.TryWait()) << "one signal after two failed tries: the count did not go negative";
    EXPECT_FALSE(sem.TryWait());
}

TEST(SemaphoreTest, InitialCountAndBlockingWait) {
    Semaphore sem(2);
    EXPECT_TRUE(sem.TryWait());
    // The count has gone from 2 to 0 without blocking, so the waiter below has to sleep until
    // Signal.
    sem.Wait();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        sem.Wait();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(passed.load());
    sem.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
}
