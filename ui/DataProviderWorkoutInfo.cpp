/*
 * Joins two sources for one workout id: the catalogue's description and the player's own record,
 * of which only the rating is used. The shorter Request overloads carry no id and so answer with
 * no data; the third makes both lookups and lets the helper merge them into the single object of
 * the answer.
 */
#include "ui/DataProviderWorkoutInfo.h"

#include "profile/PlayerProfile.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

std::int32_t DataProviderWorkoutInfo::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderWorkoutInfo::Request(unsigned long index) {
    (void)index;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderWorkoutInfo::Request(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return DataProviderIO::NoData(GetPlayer());
}

vesk::DataProvider::DataResult DataProviderWorkoutInfo::Request(unsigned long index, unsigned long count,
                                                                const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const String workoutId = DataProviderIO::ReadString(params, 0);
    CData::WorkoutMetaInfo meta;  // stays empty for an unknown id
    WorkoutManager::Instance()->GetWorkoutById(workoutId, meta);
    EProfile::SWorkout record;
    // With no profile the search is skipped, and the rating is the one a newly made record holds.
    if (const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance()) {
        EProfile::CWorkoutVector records;
        profile->GetWorkouts(records);
        records.Find(workoutId, record);
    }
    vesk::ASObject item(player);
    DataProviderHelper::ToObject(&meta, record.rating, item);
    vesk::ASArray answer(player);
    answer.Push(item);
    return DataProviderIO::Data(answer);
}
