#pragma once
// Workout rankings an online service would deliver (most played, highest
// rated). There is no such service: the lists stay empty and flagged as not
// received.
#include "base/core/Singleton.h"
#include "base/threads/Mutex.h"
#include "profile/WorkoutVector.h"

namespace EProfile {

class CProfileStatistic : public Singleton<CProfileStatistic, 4> {
public:
    // Stores the setting (the game passes 40); written only at start-up.
    static void Initialize(int value);
    static int GetSetting();

    bool GetReceivedMostPlayedWorkouts() const { return receivedMostPlayed; }
    bool GetReceivedHighestRatedWorkouts() const { return receivedHighestRated; }
    // Copies under the lists' mutex.
    void GetMostPlayedWorkouts(CWorkoutVector& out) const;
    void GetHighestRatedWorkouts(CWorkoutVector& out) const;

private:
    CWorkoutVector mostPlayed;
    CWorkoutVector highestRated;
    int setting = 0;
    bool receivedMostPlayed = false;
    bool receivedHighestRated = false;
    mutable Mutex listLock;
};

}  // namespace EProfile
