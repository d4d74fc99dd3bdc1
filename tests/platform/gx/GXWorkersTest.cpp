// The worker pool's start, hand-off and stop under quick repetition: a thread
// that wakes for a post just as the caller finishes and stops the pool must
// still see the stop (it used to wait for a post that never came, and the
// stop waited for it for ever).
#include "platform/gx/GXWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

void Count(void* ctx, u32, u32) { static_cast<std::atomic<u32>*>(ctx)->fetch_add(1); }

// Runs rounds of: start threads, offer a job some may skip, withdraw it, stop.
void StartPostStop(u32 rounds) {
    std::atomic<u32> runs{0};
    for (u32 i = 0; i < rounds; ++i) {
        gxi::WorkerPool pool;
        pool.Resize(2 + i % 7);
        pool.Post(Count, &runs, false);
        pool.Finish();
        pool.Post(Count, &runs, true);
        pool.Finish();
        pool.Post(Count, &runs, false);
        pool.Finish();
    }
    std::exit(runs.load() >= rounds ? 0 : 2);
}

TEST(GXWorkersDeathTest, StoppingRightAfterAHandOffNeverHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A hang shows as the alarm's signal instead of a clean exit; the rounds
    // take seconds alone but up to a minute on a loaded sanitised run.
    EXPECT_EXIT(
        {
            alarm(600);
            StartPostStop(3000);
        },
        testing::ExitedWithCode(0), "");
}

// Every thread runs an everyone-job exactly once, whatever the pool's size.
TEST(GXWorkersTest, EveryoneJobsRunOncePerThread) {
    for (u32 workers : {1u, 2u, 3u, 8u}) {
        gxi::WorkerPool pool;
        pool.Resize(workers);
        std::atomic<u32> runs{0};
        for (int k = 0; k < 100; ++k) {
            pool.Post(Count, &runs, true);
            pool.Finish();
        }
        EXPECT_EQ(100 * (workers - 1), runs.load()) << workers;
    }
}

}  // namespace
