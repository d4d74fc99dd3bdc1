// The clock record is written by the worker while game threads read it field
// by field: every read sees whole values, and an elapsed time never runs
// ahead of the counter it was read at.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sound/CSound_WorkoutClock.h"

using CSound::SWorkout;
using CSound::WorkoutClock;

TEST(WorkoutClockThreads, ReadersBesideTheWorker) {
    SWorkout w;
    std::atomic<bool> done{false}, reading{false};
    std::atomic<u32> now{7200000};
    std::thread worker([&] {
        // On a loaded machine the writes could all be over before the reader
        // ran once: they start when it does.
        while (!reading) std::this_thread::yield();
        for (u32 i = 0; i < 20000; ++i) {
            const u32 t = now.fetch_add(7) + 7;
            switch (i % 5) {
            case 0: WorkoutClock::Prepare(w, i % 2 ? 120.0f : 128.571f, t); break;
            case 1: WorkoutClock::Start(w, t, t); break;
            case 2: WorkoutClock::Pause(w, t); break;
            case 3: WorkoutClock::Resume(w, t); break;
            default: if (i % 10 == 4) WorkoutClock::Stop(w); break;
            }
        }
        done = true;
    });
    u32 reads = 0;
    reading = true;
    do {
        const u32 t = now.load();
        const u32 ms = WorkoutClock::CurrentMs(w, t);
        EXPECT_LE(ms, t);
        const float beat = WorkoutClock::CurrentBeat(w, t, t);
        EXPECT_GE(beat, 0.0f);
        u32 start = 0, length = 0, maxCount = 0;
        WorkoutClock::FirstExerciseMs(w, start, length, maxCount);
        ++reads;
    } while (!done);
    worker.join();
    EXPECT_GT(reads, 0u);
}
