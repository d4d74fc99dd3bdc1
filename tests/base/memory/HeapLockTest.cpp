// The heap lock taken while the process still has one thread (a plain store,
// no locked instruction) must still hold off a thread created meanwhile.
#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/memory/HeapLock.h"

namespace {

TEST(HeapLock, TakenSingleThreadedStillExcludesALaterThread) {
    if (!__libc_single_threaded) GTEST_SKIP() << "another thread already ran in this process";
    HeapLock lock;
    lock.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock();
        entered.store(true);
        lock.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    lock.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    // Now taken by exchange: still a working lock.
    lock.Lock();
    lock.Unlock();
}

}  // namespace
