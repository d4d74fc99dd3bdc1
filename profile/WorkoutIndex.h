#pragma once
// Lookups by workout id in a list of records, for walks that ask once per
// workout: built once (n log n), each Find a binary search. Answers what
// CWorkoutVector::Find answers: the first entry with the id in the list's
// order. The list outlives the index and stays unchanged while it is used.
#include <cstdint>
#include <vector>

#include "profile/WorkoutVector.h"

namespace EProfile {

class CWorkoutIndex {
public:
    explicit CWorkoutIndex(const CWorkoutVector& records);

    // Rating and play count of the first entry with the id; false when none.
    bool Find(const String& workoutId, SWorkout& out) const;

private:
    const CWorkoutVector& records;
    std::vector<uint32_t> order;  // positions sorted by id; equal ids keep list order
};

}  // namespace EProfile
