/*
 * Hands out copies of two workout lists, both guarded by one mutex, and keeps an integer setting
 * on the singleton that is accessed without that lock.
 */
#include "profile/ProfileStatistic.h"

namespace EProfile {

void CProfileStatistic::Initialize(int value) { Instance()->setting = value; }

int CProfileStatistic::GetSetting() { return Instance()->setting; }

void CProfileStatistic::GetMostPlayedWorkouts(CWorkoutVector& out) const {
    listLock.Lock();
    out = mostPlayed;
    listLock.Unlock();
}

void CProfileStatistic::GetHighestRatedWorkouts(CWorkoutVector& out) const {
    listLock.Lock();
    out = highestRated;
    listLock.Unlock();
}

}  // namespace EProfile
