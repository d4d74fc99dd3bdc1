/*
 * Checks that the lock is recursive and knows its holding thread, and that engine start and stop
 * are counted. The lock tests use a second thread, since the holder itself never waits, and join
 * it before reading the final result. The engine test works on process-wide state, so its starts
 * and stops must balance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui_middleware/gear/AutoLock.h"
#include "ui_middleware/gear/BlockingLock.h"
#include "ui_middleware/gear/GearEngine.h"

namespace {

using VeskGear::AutoLock;
using VeskGear::BlockingLock;

TEST(BlockingLock, RecursiveLockingAndASecondThreadWaits) {
    BlockingLock lock;
    lock.Lock();
    lock.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        AutoLock<BlockingLock> hold(lock);
        entered = true;
    });
    lock.Unlock();
    // Gives the other thread time to get in if one Unlock wrongly freed a lock taken twice. The
    // second Unlock must come before join, or both threads would wait forever.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());  // still held once
    lock.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    // Free again: this thread can take it.
    lock.Lock();
    lock.Unlock();
}

// Callers skip re-locking on this answer, so it must never be true on a
// thread that does not hold the lock.
TEST(BlockingLock, HeldHereOnlyOnTheHoldingThreadUntilTheLastUnlock) {
    BlockingLock lock;
    EXPECT_FALSE(lock.IsHeldHere());
    lock.Lock();
    lock.Lock();
    EXPECT_TRUE(lock.IsHeldHere());
    // Starts true, so the false below proves that the thread wrote its answer.
    bool elsewhere = true;
    std::thread([&] { elsewhere = lock.IsHeldHere(); }).join();
    EXPECT_FALSE(elsewhere);
    lock.Unlock();
    EXPECT_TRUE(lock.IsHeldHere());
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeldHere());
    std::thread([&] {
        AutoLock<BlockingLock> hold(lock);
        elsewhere = lock.IsHeldHere();
    }).join();
    EXPECT_TRUE(elsewhere);
    EXPECT_FALSE(lock.IsHeldHere());
}

TEST(GearEngine, CountedStartAndStop) {
    using VeskGear::GetEngineState;
    // Later checks assume a count from zero, so an engine left running elsewhere stops the test
    // here.
    ASSERT_EQ(GetEngineState().startCount, 0u);
    VeskGear::StartEngine();
    VeskGear::StartEngine();
    EXPECT_TRUE(GetEngineState().initialised);
    ASSERT_NE(GetEngineState().lockCallback, nullptr);
    int argument = 0;
    EXPECT_EQ(GetEngineState().lockCallback(&argument), &argument);
    VeskGear::ShutDownEngine();
    EXPECT_TRUE(GetEngineState().initialised);
    EXPECT_TRUE(GetEngineState().errorServiceValid);
    VeskGear::ShutDownEngine();
    EXPECT_FALSE(GetEngineState().initialised);
    EXPECT_FALSE(GetEngineState().errorServiceValid);
    EXPECT_FALSE(GetEngineState().pageServiceValid);
    EXPECT_EQ(GetEngineState().lockCallback, nullptr);
    // An unmatched stop leaves the count at zero.
    VeskGear::ShutDownEngine();
    EXPECT_EQ(GetEngineState().startCount, 0u);
    // A count that had wrapped below zero would not read 1 after this start.
    VeskGear::StartEngine();
    EXPECT_EQ(GetEngineState().startCount, 1u);
    VeskGear::ShutDownEngine();
}

}  // namespace
