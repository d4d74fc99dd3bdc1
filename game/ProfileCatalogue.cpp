#include "game/ProfileCatalogue.h"

#include "profile/WorkoutCatalogue.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// Both number the focus categories cardio, flexibility, balance, upper,
// core, lower strength.
bool FindInCatalogue(const String& workoutId, EProfile::SCatalogueWorkout& out) {
    CData::WorkoutMetaInfo meta;
    if (!WorkoutManager::Instance()->GetWorkoutById(workoutId, meta)) return false;
    out.fitnessTest = meta.IsFitnessTest();
    out.focusCategory = meta.IsFitnessTest() ? meta.fitnessTestCategory : 0;
    for (int category = 0; category < EProfile::FOCUS_CATEGORY_COUNT; ++category) {
        out.points.Set(category, meta.GetFocusPoints(CData::SFocusPointCategoryDef::Enum(category)));
    }
    out.objectNameKey = meta.objectNameKey;
    return true;
}

}  // namespace

void ProfileCatalogue::Install() { EProfile::CWorkoutCatalogue::SetLookup(&FindInCatalogue); }

void ProfileCatalogue::Remove() { EProfile::CWorkoutCatalogue::SetLookup(nullptr); }
