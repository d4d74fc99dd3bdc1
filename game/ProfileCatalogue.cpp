#include "game/ProfileCatalogue.h"

#include <vector>

#include "game/GameApplication.h"
#include "profile/WorkoutCatalogue.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// Both number the focus categories cardio, flexibility, balance, upper,
// core, lower strength.
void FromMeta(const CData::WorkoutMetaInfo& meta, EProfile::SCatalogueWorkout& out) {
    out.workoutId = meta.workoutID;
    out.classId = meta.classID;
    out.fitnessTest = meta.IsFitnessTest();
    out.focusCategory = meta.IsFitnessTest() ? meta.fitnessTestCategory : 0;
    for (int category = 0; category < EProfile::FOCUS_CATEGORY_COUNT; ++category) {
        out.points.Set(category, meta.GetFocusPoints(CData::SFocusPointCategoryDef::Enum(category)));
    }
    out.objectNameKey = meta.objectNameKey;
    out.fitnessLevel = meta.fitnessLevel;
    out.timeframe = meta.timeframe;
    out.moveSupport = meta.moveSupport;
    out.valuesToReach.clear();
    for (const auto& value : meta.fitnessTestValues.GetValues()) {
        out.valuesToReach.push_back({value.age, value.valueMale, value.valueFemale});
    }
}

bool FindInCatalogue(const String& workoutId, EProfile::SCatalogueWorkout& out) {
    CData::WorkoutMetaInfo meta;
    if (!WorkoutManager::Instance()->GetWorkoutById(workoutId, meta)) return false;
    FromMeta(meta, out);
    return true;
}

void CollectCatalogue(std::vector<EProfile::SCatalogueWorkout>& out) {
    std::vector<CData::WorkoutMetaInfo> all;
    WorkoutManager::Instance()->CollectAllWorkouts(all);
    out.reserve(out.size() + all.size());
    for (const CData::WorkoutMetaInfo& meta : all) {
        out.emplace_back();
        FromMeta(meta, out.back());
    }
}

String LocaText(unsigned long id) { return GetTextForLocaId(id); }

}  // namespace

void ProfileCatalogue::Install() {
    EProfile::CWorkoutCatalogue::SetLookup(&FindInCatalogue);
    EProfile::CWorkoutCatalogue::SetCollect(&CollectCatalogue);
    EProfile::CWorkoutCatalogue::SetLocaText(&LocaText);
}

void ProfileCatalogue::Remove() {
    EProfile::CWorkoutCatalogue::SetLookup(nullptr);
    EProfile::CWorkoutCatalogue::SetCollect(nullptr);
    EProfile::CWorkoutCatalogue::SetLocaText(nullptr);
}
