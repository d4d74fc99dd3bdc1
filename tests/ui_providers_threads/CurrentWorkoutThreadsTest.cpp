// The workout scene sets and clears the current workout on the loader thread
// while the UI thread's providers read it: a reader never sees a deleted
// workout, and after the last clear the kept values are the last workout's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/DataProviderMgr.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/Workout.h"

namespace {

TEST(CurrentWorkoutThreads, ClearedWhileRequestsRunAndSetDuringRequests) {
    DataProviderMgr manager;
    CData::WorkoutInfo first;
    first.workoutID = "demo_workout";
    CData::WorkoutInfo second;
    second.workoutID = "other_workout";
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::atomic<long> seen{0};

    // As Kelvaro: set on init, clear before the delete on exit.
    std::thread loader([&] {
        for (int i = 0; i < kRounds; ++i) {
            auto* workout = new Workout(false);
            workout->BindWorkoutInfo(i % 2 == 0 ? &first : &second);
            manager.SetCurrentWorkout(workout);
            std::this_thread::yield();
            manager.SetCurrentWorkout(nullptr);
            delete workout;
        }
        done = true;
    });
    auto request = [&] {
        while (!done) {
            manager.WithCurrentWorkout([&](const Workout* workout) {
                if (workout == nullptr) return;
                const KeptWorkoutValues values = DataProviderMgr::ValuesOf(*workout);
                const String& id = values.workoutId;
                EXPECT_TRUE(id == String("demo_workout") || id == String("other_workout")) << id.c_str();
                ++seen;
            });
            KeptWorkoutValues kept;
            if (manager.GetKeptValues(kept)) {
                EXPECT_TRUE(kept.workoutId == String("demo_workout") || kept.workoutId == String("other_workout"));
            }
        }
    };
    std::thread ui(request);
    std::thread second_ui(request);
    loader.join();
    ui.join();
    second_ui.join();

    KeptWorkoutValues kept;
    ASSERT_TRUE(manager.GetKeptValues(kept));
    EXPECT_STREQ(kept.workoutId.c_str(), "other_workout");  // the last round's
    EXPECT_EQ(manager.GetCurrentWorkout(), nullptr);
    RecordProperty("reads", int(seen.load()));
}

}  // namespace
