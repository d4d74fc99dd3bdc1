#pragma once
// The "NumberOfWorkouts" of class objects, worked out once for a whole
// answer rather than once per class: the class ids of the catalogue's
// workouts, sorted, so that each class's count is one range search, and the
// number of new classes, which every class that contains classes shows.
// Each part is collected at its first use; the catalogue is read as it is
// then.
#include <vector>

#include "base/core/String.h"

namespace CData {
class ClassInfo;
}

class ClassWorkoutCounts {
public:
    ClassWorkoutCounts() = default;

    // A class that contains classes: the new classes
    // (DataProviderHelper::SFilterNewClasses); any other: the catalogue's
    // workouts of its id.
    unsigned Count(const CData::ClassInfo& cls) const;

private:
    mutable std::vector<String> workoutClassIds;  // sorted
    mutable bool workoutsCollected = false;
    mutable unsigned newClasses = 0;
    mutable bool newClassesCounted = false;
};
