#pragma once
// The game's factory of data providers: maps the name a movie passes to one
// of the provider classes. It also holds the workout that is running, which
// the in-game, move-result and result providers read.
//
// The running workout is set and cleared by the workout scene on the loader
// thread while movies ask their providers on the UI thread. Readers go
// through WithCurrentWorkout, which holds the workout lock for the whole
// read; clearing takes the same lock, so a workout is never deleted under a
// reader. Clearing keeps what the results screen still needs of the workout
// that ended (KeptWorkoutValues).
#include <atomic>
#include <mutex>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "ui/IDataProviderMgr.h"

class Workout;

// What the results read of a workout after it has been cleared.
struct KeptWorkoutValues {
    String workoutId;          // the workout information's id; "" without one
    float currentTime = 0.0f;  // seconds
    bool finished = false;
    int finalFirst = 0;   // GetFinalResults' first counter
    int finalSecond = 0;  // GetFinalResults' second counter
    int finalThird = 0;   // the third result counter: nothing sets it
};

class DataProviderMgr : public CVesk::IDataProviderMgr, public Singleton<DataProviderMgr, 4> {
public:
    // The twenty names, in the order they are compared; exact and case-sensitive.
    static constexpr int kNameCount = 20;
    static const char* const kNames[kNameCount];

    DataProviderMgr() = default;
    ~DataProviderMgr() override;

    // A new provider (plain new; the caller owns it) or null for a name not in
    // the table. player is not used; loca only by the languages provider.
    vesk::DataProvider* CreateDataProvider(vesk::Player* player, const char16_t* name,
                                           const CData::LocaInfo& loca) override;

    // Not owned. Null clears it after keeping the cleared workout's values;
    // waits for readers inside WithCurrentWorkout.
    void SetCurrentWorkout(const Workout* workout);
    // A glance only: the workout may be cleared and deleted right after.
    const Workout* GetCurrentWorkout() const { return currentWorkout.load(std::memory_order_acquire); }

    // Calls read(const Workout*) with the current workout (null when none),
    // which stays alive until read returns. read must not set the workout.
    template <typename Read>
    decltype(auto) WithCurrentWorkout(Read&& read) const {
        std::lock_guard<std::recursive_mutex> guard(workoutLock);
        return read(currentWorkout.load(std::memory_order_acquire));
    }

    // The values of the last workout cleared; false when none has been.
    bool GetKeptValues(KeptWorkoutValues& values) const;
    // The same values read from a live workout.
    static KeptWorkoutValues ValuesOf(const Workout& workout);

private:
    std::atomic<const Workout*> currentWorkout{nullptr};
    mutable std::recursive_mutex workoutLock;
    KeptWorkoutValues kept;  // under workoutLock
    bool hasKept = false;    // under workoutLock
};
