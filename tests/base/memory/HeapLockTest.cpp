// The heap lock taken while the process still has one thread (a plain store,
// no locked instruction) must still hold off a thread created meanwhile. The
// test binary has run threads by then: the check runs in a fresh process.
#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/memory/HeapLock.h"

namespace {

// Exit status: 0 held off, 1 the other thread got in, 2 not single-threaded.
void HeapLockHeldAcrossThreadStart() {
    if (!__libc_single_threaded) std::_Exit(2);
    HeapLock lock;
    lock.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock();
        entered.store(true);
        lock.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool early = entered.load();
    lock.Unlock();
    other.join();
    // Now taken by exchange: still a working lock.
    lock.Lock();
    lock.Unlock();
    std::_Exit(early || !entered.load() ? 1 : 0);
}

TEST(HeapLockDeathTest, TakenSingleThreadedStillExcludesALaterThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HeapLockHeldAcrossThreadStart(), testing::ExitedWithCode(0), "");
}

}  // namespace
