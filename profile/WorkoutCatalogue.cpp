#include "profile/WorkoutCatalogue.h"

namespace EProfile {

namespace {
struct Hooks {
    CWorkoutCatalogue::Lookup lookup;
    CWorkoutCatalogue::Collect collect;
    CWorkoutCatalogue::LocaText text;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}
}  // namespace

int SCatalogueWorkout::GetValueToReach(unsigned age, bool female) const {
    for (const SValueToReach& value : valuesToReach) {
        if (value.age > age) return female ? value.valueFemale : value.valueMale;
    }
    return 0;
}

bool CWorkoutCatalogue::Find(const String& workoutId, SCatalogueWorkout& out) {
    const Lookup& lookup = TheHooks().lookup;
    return lookup && lookup(workoutId, out);
}

void CWorkoutCatalogue::CollectAll(std::vector<SCatalogueWorkout>& out) {
    const Collect& collect = TheHooks().collect;
    if (collect) collect(out);
}

void CWorkoutCatalogue::CollectAllIds(std::vector<String>& out) {
    std::vector<SCatalogueWorkout> all;
    CollectAll(all);
    for (const SCatalogueWorkout& workout : all) out.push_back(workout.workoutId);
}

String CWorkoutCatalogue::GetTextForLocaId(unsigned long id) {
    const LocaText& text = TheHooks().text;
    return text ? text(id) : String();
}

void CWorkoutCatalogue::SetLookup(Lookup lookup) { TheHooks().lookup = std::move(lookup); }

void CWorkoutCatalogue::SetCollect(Collect collect) { TheHooks().collect = std::move(collect); }

void CWorkoutCatalogue::SetLocaText(LocaText text) { TheHooks().text = std::move(text); }

}  // namespace EProfile
