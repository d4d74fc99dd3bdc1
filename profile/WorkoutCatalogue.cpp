#include "profile/WorkoutCatalogue.h"

namespace EProfile {

namespace {
CWorkoutCatalogue::Lookup& TheLookup() {
    static CWorkoutCatalogue::Lookup lookup;
    return lookup;
}
}  // namespace

bool CWorkoutCatalogue::Find(const String& workoutId, SCatalogueWorkout& out) {
    const Lookup& lookup = TheLookup();
    return lookup && lookup(workoutId, out);
}

void CWorkoutCatalogue::SetLookup(Lookup lookup) { TheLookup() = std::move(lookup); }

}  // namespace EProfile
