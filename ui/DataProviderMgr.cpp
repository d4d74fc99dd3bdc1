/*
 * Creates data providers by name and tracks the workout that is running. The workout is borrowed:
 * the scene registers it through SetCurrentWorkout and clears it before deleting it. At that
 * moment its closing values are copied, so that GetKeptValues can still hand them out once the
 * workout is gone. The pointer and the copy are changed under one lock.
 */
#include "ui/DataProviderMgr.h"

#include <cstring>

#include "ui/DataProviderCW.h"
#include "ui/DataProviderCalendar.h"
#include "ui/DataProviderClassInfo.h"
#include "ui/DataProviderClasses.h"
#include "ui/DataProviderDate.h"
#include "ui/DataProviderFriends.h"
#include "ui/DataProviderGoals.h"
#include "ui/DataProviderInGame.h"
#include "ui/DataProviderLanguages.h"
#include "ui/DataProviderLastFitnessTests.h"
#include "ui/DataProviderMoveResult.h"
#include "ui/DataProviderMusic.h"
#include "ui/DataProviderNews.h"
#include "ui/DataProviderOnline.h"
#include "ui/DataProviderOptions.h"
#include "ui/DataProviderProfile.h"
#include "ui/DataProviderResult.h"
#include "ui/DataProviderStatistics.h"
#include "ui/DataProviderWorkoutInfo.h"
#include "ui/Utils.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/running/Workout.h"

// A name's position is the index that DataProviderMgrMake switches on, so a change in the order
// here needs the same change there. Positions 3 and 4 are two names for the same kind of provider.
const char* const DataProviderMgr::kNames[kNameCount] = {
    "ClassDataProvider",        "ClassInfoDataProvider", "CWDataProvider",          "ProfileDataProvider",
    "DataProviderProfile",      "InGameDataProvider",    "WorkoutInfoDataProvider", "LanguagesDataProvider",
    "GoalsDataProvider",        "ResultDataProvider",    "StatisticsDataProvider",  "CalendarDataProvider",
    "DateDataProvider",         "FriendsDataProvider",   "MoveResultDataProvider",  "MusicDataProvider",
    "OptionsDataProvider",      "OnlineDataProvider",    "LastFitnessTestsDataProvider",
    "NewsDataProvider",
};

namespace {

// The provider for the name at position index of kNames.
vesk::DataProvider* DataProviderMgrMake(int index, const CData::LocaInfo& loca) {
    switch (index) {
        case 0: return new DataProviderClasses();
        case 1: return new DataProviderClassInfo();
        case 2: return new DataProviderCW();
        case 3:
        case 4: return new DataProviderProfile();
        case 5: return new DataProviderInGame();
        case 6: return new DataProviderWorkoutInfo();
        case 7: return new DataProviderLanguages(loca);
        case 8: return new DataProviderGoals();
        case 9: return new DataProviderResult();
        case 10: return new DataProviderStatistics();
        case 11: return new DataProviderCalendar();
        case 12: return new DataProviderDate();
        case 13: return new DataProviderFriends();
        case 14: return new DataProviderMoveResult();
        case 15: return new DataProviderMusic();
        case 16: return new DataProviderOptions();
        case 17: return new DataProviderOnline();
        case 18: return new DataProviderLastFitnessTests();
        case 19: return new DataProviderNews();
        default: return nullptr;
    }
}

}  // namespace

DataProviderMgr::~DataProviderMgr() {
    // Taking the lock makes the destructor wait for a thread that still holds it before the
    // pointer is cleared.
    std::lock_guard<std::recursive_mutex> guard(workoutLock);
    currentWorkout.store(nullptr, std::memory_order_release);
}

vesk::DataProvider* DataProviderMgr::CreateDataProvider(vesk::Player* player, const char16_t* name,
                                                        const CData::LocaInfo& loca) {
    (void)player;  // a provider finds its player through its binding
    if (name == nullptr) return nullptr;
    const String text = CVesk::Utils::ConvertWCharToUTF8(name);
    for (int i = 0; i < kNameCount; ++i) {
        // The match is exact and case-sensitive. Each successful call makes a new provider that
        // the manager does not store; an unknown name gives null, like a null one.
        if (std::strcmp(text.c_str(), kNames[i]) == 0) return DataProviderMgrMake(i, loca);
    }
    return nullptr;
}

// The workout must still be whole, as its info, time and results are read here. Without an info
// the id keeps its default.
KeptWorkoutValues DataProviderMgr::ValuesOf(const Workout& workout) {
    KeptWorkoutValues values;
    if (const CData::WorkoutInfo* info = workout.GetWorkoutInfo()) values.workoutId = info->workoutID;
    values.currentTime = workout.GetTime();
    values.finished = workout.IsFinished();
    workout.GetFinalResults(values.finalFirst, values.finalSecond);
    values.finalThird = 0;  // the workout keeps no third counter: nothing would set it
    return values;
}

void DataProviderMgr::SetCurrentWorkout(const Workout* workout) {
    std::lock_guard<std::recursive_mutex> guard(workoutLock);
    const Workout* previous = currentWorkout.load(std::memory_order_acquire);
    // The scene clears before it deletes: the old workout is still whole here.
    if (workout == nullptr && previous != nullptr) {
        kept = ValuesOf(*previous);
        hasKept = true;
    }
    // Comes after the copy, all under the lock, so a thread that takes the lock and sees no
    // workout also finds its values kept.
    currentWorkout.store(workout, std::memory_order_release);
}

bool DataProviderMgr::GetKeptValues(KeptWorkoutValues& values) const {
    std::lock_guard<std::recursive_mutex> guard(workoutLock);
    // False until a workout has been cleared for the first time, with values left untouched. After
    // that the last copy stays available, even while a new workout runs, until the next clearing
    // overwrites it.
    if (!hasKept) return false;
    values = kept;
    return true;
}
