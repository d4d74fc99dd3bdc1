// The worker pool's start, hand-off and stop under quick repetition: a thread
// that wakes for a post just as the caller finishes and stops the pool must
// still see the stop (it used to wait for a post that never came, and the
// stop waited for it for ever).
#include "platform/gx/GXWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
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

// Posts after gaps longer than any spin find the threads asleep (their
// spin cut short by then) and after short ones still spinning: each kind
// reaches every thread, and a caught post gives the full spin back.
TEST(GXWorkersTest, PostsReachThreadsAfterLongAndShortGaps) {
    gxi::WorkerPool pool;
    pool.Resize(4);
    std::atomic<u32> runs{0};
    const u32 rounds = 40;
    for (u32 k = 0; k < rounds; ++k) {
        // Runs of long gaps, then of back-to-back posts.
        if ((k / 5) % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        pool.Post(Count, &runs, true);
        pool.Finish();
    }
    EXPECT_EQ(rounds * 3, runs.load());
}

// A post asking for fewer threads reaches threads 1 .. workers - 1 only,
// each told that count, for both kinds of job; the rest are left alone.
TEST(GXWorkersTest, LightJobsReachOnlyTheThreadsAskedFor) {
    struct Seen {
        explicit Seen(u32 n) : asked(n) {}
        const u32 asked;
        std::atomic<u32> calls[8] = {};
        std::atomic<u32> wrongCount{0};
    };
    auto record = [](void* ctx, u32 worker, u32 workers) {
        Seen& s = *static_cast<Seen*>(ctx);
        s.calls[worker].fetch_add(1);
        if (workers != s.asked) s.wrongCount.fetch_add(1);
    };
    gxi::WorkerPool pool;
    pool.Resize(8);
    for (const u32 asked : {1u, 2u, 3u, 5u, 8u}) {
        for (const bool everyone : {true, false}) {
            Seen light(asked), full(8);
            for (int k = 0; k < 50; ++k) {
                // Full posts between the light ones keep every thread busy and awake.
                pool.Post(record, &full, everyone);
                pool.Finish();
                pool.Post(record, &light, everyone, asked);
                pool.Finish();
            }
            EXPECT_EQ(0u, light.wrongCount.load()) << asked;
            EXPECT_EQ(0u, full.wrongCount.load()) << asked;
            for (u32 w = asked; w < 8; ++w) EXPECT_EQ(0u, light.calls[w].load()) << asked << " thread " << w;
            for (u32 w = 1; w < asked && everyone; ++w) EXPECT_EQ(50u, light.calls[w].load()) << asked << " thread " << w;
        }
    }
}

}  // namespace
