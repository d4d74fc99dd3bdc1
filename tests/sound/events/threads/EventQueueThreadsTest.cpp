// The event queue on real threads: concurrent producers against the worker,
// and start-up and shut-down while producers keep enqueueing. Also built
// with ThreadSanitizer (label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/sonder/SonderSample.h"
#include "sound/events/EventQueueFixture.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/SoundInstances.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

using EventQueueTest = soundtest::EventQueueFixture;

// Producers on several threads enqueue while the worker runs frames: every
// accepted event runs once, each producer's in order.
TEST_F(EventQueueTest, ConcurrentProducersEachEventRunsOnceInOrder) {
    constexpr int Producers = 8, PerProducer = 10000;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p) {
        threads.emplace_back([this, p, &finished] {
            for (int seq = 0; seq < PerProducer;) {
                s32 payload[2] = {p, seq};
                if (SonderStartSoundInstance(Bank, "#", 0, 0, "#", payload, sizeof payload, 0) != 0) {
                    ++seq;
                } else {
                    std::this_thread::yield();  // the ring is full: retry
                }
            }
            finished.fetch_add(1);
        });
    }
    std::vector<int> next(Producers, 0);
    int seen = 0, idle = 0;
    bool ordered = true, once = true;
    while (idle < 3) {
        SonderBeginEventQueueProcessingInternal();
        s32 it = -1;
        SOUND_INSTANCE_INFO info{};
        int found = 0;
        while (SonderEnumerateSoundInstancesInternal(&it, SOUND_PENDING, "#", 0, &info)) {
            const s32* payload = static_cast<const s32*>(info.payload);
            ++found;
            ++seen;
            if (payload[0] < 0 || payload[0] >= Producers) {
                once = false;
                continue;
            }
            ordered = ordered && payload[1] >= next[size_t(payload[0])];
            once = once && payload[1] == next[size_t(payload[0])];
            next[size_t(payload[0])] = payload[1] + 1;
        }
        SonderCompleteEventQueueProcessingInternal();
        idle = (finished.load() == Producers && found == 0) ? idle + 1 : 0;
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(once);
    EXPECT_EQ(seen, Producers * PerProducer);
    for (int p = 0; p < Producers; ++p) EXPECT_EQ(next[size_t(p)], PerProducer) << p;
}

// Start-up and shut-down while producers keep enqueueing: nothing is accepted
// while stopped, enqueues racing a shut-down either land before it or are
// refused, and every restart begins clean.
TEST(EventQueueRestart, StartAndShutDownWhileProducersEnqueue) {
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    ASSERT_NE(driver, nullptr);
    constexpr int Producers = 4, Rounds = 200;
    std::atomic<bool> stop{false};
    std::atomic<u64> accepted{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p) {
        threads.emplace_back([p, &stop, &accepted] {
            for (s32 seq = 0; !stop.load(std::memory_order_relaxed); ++seq) {
                s32 payload[2] = {p, seq};
                if (SonderEnqueueEventInternal("", payload, sizeof payload, 0, 0) != 0) {
                    accepted.fetch_add(1, std::memory_order_relaxed);
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    bool refusedWhileStopped = true;
    int startFailures = 0, roundsWithTraffic = 0;
    for (int round = 0; round < Rounds; ++round) {
        if (SonderStartupEventSystemInternal(driver, 0, nullptr, 0) != 1) {
            ++startFailures;
            continue;
        }
        // Keep the window open until producers got in, so that the shut-down
        // below really races them.
        const u64 before = accepted.load();
        for (int spin = 0; spin < 100000 && accepted.load() == before; ++spin) std::this_thread::yield();
        if (accepted.load() != before) ++roundsWithTraffic;
        if (round % 2 == 0) {
            SonderBeginEventQueueProcessingInternal();
            SonderCompleteEventQueueProcessingInternal();
        }
        SonderShutdownEventSystemInternal();
        s32 payload[2] = {-1, round};
        refusedWhileStopped = refusedWhileStopped &&
                              SonderEnqueueEventInternal("", payload, sizeof payload, 0, 0) == 0;
    }
    stop.store(true);
    for (auto& t : threads) t.join();
    SDR_close_digital_driver(driver);
    EXPECT_EQ(startFailures, 0);
    EXPECT_TRUE(refusedWhileStopped);
    EXPECT_GT(roundsWithTraffic, 0);
}

// Shut-downs meet enqueues in progress: a consumer keeps the ring moving, so
// producers are writing entries (not refused by a full ring) when a shut-down
// begins. It must wait for them: an entry written into a ring already freed
// is what the sanitizers report here.
TEST(EventQueueRestart, ShutDownWaitsForProducersInsideAnEnqueue) {
    HDIGDRIVER driver = SDR_open_digital_driver(32028, 16, 2, 0);
    ASSERT_NE(driver, nullptr);
    constexpr int Producers = 4, Rounds = 100;
    std::atomic<bool> stop{false};
    std::atomic<u64> accepted{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p) {
        threads.emplace_back([p, &stop, &accepted] {
            for (s32 seq = 0; !stop.load(std::memory_order_relaxed); ++seq) {
                s32 payload[2] = {p, seq};
                // One comment step: every event runs, so each frame empties the ring.
                if (SonderEnqueueEventInternal("9;3;4;x;", payload, sizeof payload, 0, 0) != 0) {
                    accepted.fetch_add(1, std::memory_order_relaxed);
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    int frames = 0, framesRun = 0;
    for (int round = 0; round < Rounds; ++round) {
        ASSERT_EQ(SonderStartupEventSystemInternal(driver, 0, nullptr, 0), 1);
        // Frames run while producers enqueue; the last drains the ring just
        // before the shut-down, so the producers' next entries are in flight.
        u64 seen = accepted.load();
        for (int frame = 0; frame < 2 + round % 3; ++frame) {
            for (int spin = 0; spin < 2000 && accepted.load() == seen; ++spin) std::this_thread::yield();
            seen = accepted.load();
            ++frames;
            framesRun += SonderBeginEventQueueProcessingInternal();
            SonderCompleteEventQueueProcessingInternal();
        }
        SonderShutdownEventSystemInternal();
    }
    stop.store(true);
    for (auto& t : threads) t.join();
    SDR_close_digital_driver(driver);
    // Every frame ran its events; entries written into a ring after it was
    // freed would show as broken entries in the next round's frames.
    EXPECT_EQ(framesRun, frames);
    EXPECT_GT(accepted.load(), u64(Rounds));
}

}  // namespace
