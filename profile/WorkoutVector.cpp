/*
 * Stores workout records field by field and finds one by scanning from the front, which needs no
 * sorted list; a miss leaves the caller's result as it was.
 */
#include "profile/WorkoutVector.h"

#include "base/serialization/Serializer.h"

namespace EProfile {

void SWorkoutEntry::Serialize(Serializer* serializer) {
    serializer->Update("Rating", &rating);
    serializer->Update("PlayCount", &playCount);
    serializer->Update("WorkoutId", static_cast<String*>(&workoutId));
}

bool CWorkoutVector::Find(const String& workoutId, SWorkout& out) const {
    for (const SWorkoutEntry& entry : *this) {
        if (entry.workoutId.Compare(workoutId) == 0) {
            out.rating = entry.rating;
            out.playCount = entry.playCount;
            return true;
        }
    }
    return false;
}

}  // namespace EProfile
