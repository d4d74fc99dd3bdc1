/*
 * Answers a move-result request in two stages: the final counters are copied out of the workout
 * while the manager's lock is held, then rated against the player profile once it is released. The
 * overloads all end in the one-argument Request, and Rate does the profile work and builds the
 * one-element answer.
 */
#include "ui/DataProviderMoveResult.h"

#include "profile/PlayerProfile.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"
#include "ui/DataProviderMgr.h"

std::int32_t DataProviderMoveResult::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index) {
    (void)index;
    DataProviderMgr* manager = DataProviderMgr::Instance();
    KeptWorkoutValues values;
    manager->WithCurrentWorkout([&](const Workout* workout) {
        if (workout != nullptr) {
            values = DataProviderMgr::ValuesOf(*workout);
        } else if (!manager->GetKeptValues(values)) {
            // Reached only when no workout runs and none was kept. The manager's lock is
            // recursive, so GetKeptValues may take it again inside this read.
            values = KeptWorkoutValues();
        }
    });
    return Rate(values.finalFirst, values.finalSecond, values.finalThird);
}

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index, unsigned long count) {
    (void)count;
    return Request(index);
}

vesk::DataProvider::DataResult DataProviderMoveResult::Request(unsigned long index, unsigned long count,
                                                               const vesk::ASArray& params) {
    (void)index;
    (void)count;
    (void)params;
    return Request(0);
}

vesk::DataProvider::DataResult DataProviderMoveResult::Rate(int first, int second, int count) {
    vesk::Player* player = GetPlayer();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    // Leaves before the meter is touched, so a missing profile costs no rating step.
    if (profile == nullptr) return DataProviderIO::NoData(player);
    const int rating = EProfile::CPlayerProfile::GetPerformanceRating(second, first);
    // Must come before GetGeilometer below, so the answer carries the meter with this rating
    // already applied.
    profile->ModifyGeilometer(rating, count);
    vesk::ASObject object(player);
    DataProviderIO::SetNumber(object, "PerformanceRating", rating);
    DataProviderIO::SetNumber(object, "Geilometer", profile->GetGeilometer());
    DataProviderIO::SetNumber(object, "MoveX", 0.5);
    DataProviderIO::SetNumber(object, "MoveY", 0.5);
    DataProviderIO::SetBool(object, "MoveVisible", DataProviderHelper::CheckIsMoveUsed());
    vesk::ASArray data(player);
    data.Push(object);
    return DataProviderIO::Data(data);
}
