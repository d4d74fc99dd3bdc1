// Start-up, shut-down, preferences and the runtime lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderStartup.h"

namespace {

TEST(SonderStartup, PreferencesSetBeforeStartUpSurviveItAndShutDownRestoresDefaults) {
    EXPECT_EQ(SDR_get_preference(SDR_STREAM_BUFFER_PREFERENCE), 64 * 1024);
    EXPECT_EQ(SDR_set_preference(0, 0), 0);
    // Setting hands back the value it replaces, here the default 65536 read above, not the new
    // 8192.
    EXPECT_EQ(SDR_set_preference(SDR_STREAM_BUFFER_PREFERENCE, 8192), 64 * 1024);
    EXPECT_EQ(SDR_startup(), 1);
    EXPECT_EQ(SDR_get_preference(SDR_STREAM_BUFFER_PREFERENCE), 8192);
    SDR_shutdown();
    EXPECT_EQ(SDR_get_preference(SDR_STREAM_BUFFER_PREFERENCE), 64 * 1024);
    // A second round checks that start-up succeeds again after a shut-down.
    EXPECT_EQ(SDR_startup(), 1);
    SDR_shutdown();
}

TEST(SonderStartup, NumbersOutsideTheTableAreIgnored) {
    // Both edges and both extremes of s32: -1 is just below the table, the count itself is the
    // first number past its end.
    for (s32 number : {-1, SDR_PREFERENCE_COUNT, 0x7FFFFFFF, s32(0x80000000)}) {
        EXPECT_EQ(SDR_set_preference(number, 5), 0) << number;
        EXPECT_EQ(SDR_get_preference(number), 0) << number;
    }
    EXPECT_EQ(SDR_get_preference(SDR_PREFERENCE_COUNT - 1), 0);
}

// The same thread may take the lock again; another thread waits until the
// last release.
TEST(SonderLock, RecursiveForItsOwnerExclusiveForOthers) {
    SDR_lock();
    SDR_lock();
    std::atomic<bool> got{false};
    std::thread other([&got] {
        SDR_lock();
        got = true;
        SDR_unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Two takes less one release leaves one still held, so the other thread must go on waiting
    // through the next sleep.
    SDR_unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load());
    SDR_unlock();
    // Joining before the last release would deadlock, as the other thread needs the lock to
    // finish.
    other.join();
    EXPECT_TRUE(got.load());
}

}  // namespace
