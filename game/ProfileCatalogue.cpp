/*
 * Connects the profile code to the workout catalogue through four plain functions. Install
 * registers them with CWorkoutCatalogue and Remove sets them back to null. Three of them fetch
 * meta records from WorkoutManager and convert them with CatalogueWorkoutFromMeta, and the fourth
 * returns the text for a numeric id.
 */
#include "game/ProfileCatalogue.h"

#include <vector>

#include "game/GameApplication.h"
#include "profile/WorkoutCatalogue.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

bool FindInCatalogue(const String& workoutId, EProfile::SCatalogueWorkout& out) {
    CData::WorkoutMetaInfo meta;
    // An unknown id returns before the conversion, so out keeps what the caller had in it.
    if (!WorkoutManager::Instance()->GetWorkoutById(workoutId, meta)) return false;
    EProfile::CatalogueWorkoutFromMeta(meta, out);
    return true;
}

void CollectCatalogue(std::vector<EProfile::SCatalogueWorkout>& out) {
    std::vector<CData::WorkoutMetaInfo> all;
    WorkoutManager::Instance()->CollectAllWorkouts(all);
    // Results are appended: with 3 records in out and 50 in the catalogue, room for 53 is
    // reserved.
    out.reserve(out.size() + all.size());
    for (const CData::WorkoutMetaInfo& meta : all) {
        out.emplace_back();
        EProfile::CatalogueWorkoutFromMeta(meta, out.back());
    }
}

// The same workouts, handed over one at a time through one record.
void WalkCatalogue(const EProfile::CWorkoutCatalogue::Visit& visit) {
    std::vector<CData::WorkoutMetaInfo> all;
    WorkoutManager::Instance()->CollectAllWorkouts(all);
    EProfile::SCatalogueWorkout workout;
    for (const CData::WorkoutMetaInfo& meta : all) {
        EProfile::CatalogueWorkoutFromMeta(meta, workout);
        // The next pass refills the same record, so a visitor that keeps a workout has to copy it.
        visit(workout);
    }
}

String LocaText(unsigned long id) { return GetTextForLocaId(id); }

}  // namespace

void ProfileCatalogue::Install() {
    EProfile::CWorkoutCatalogue::SetLookup(&FindInCatalogue);
    EProfile::CWorkoutCatalogue::SetCollect(&CollectCatalogue);
    EProfile::CWorkoutCatalogue::SetWalk(&WalkCatalogue);
    EProfile::CWorkoutCatalogue::SetLocaText(&LocaText);
}

void ProfileCatalogue::Remove() {
    EProfile::CWorkoutCatalogue::SetLookup(nullptr);
    EProfile::CWorkoutCatalogue::SetCollect(nullptr);
    EProfile::CWorkoutCatalogue::SetWalk(nullptr);
    EProfile::CWorkoutCatalogue::SetLocaText(nullptr);
}
