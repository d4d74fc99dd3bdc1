/*
 * Sorts positions instead of the records, so the list itself keeps its order and is not copied.
 * The stable sort is what makes Find return the earliest of equal ids.
 */
#include "profile/WorkoutIndex.h"

#include <algorithm>
#include <numeric>

namespace EProfile {

CWorkoutIndex::CWorkoutIndex(const CWorkoutVector& records) : records(records), order(records.size()) {
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&records](uint32_t a, uint32_t b) {
        return records[a].workoutId.Compare(records[b].workoutId) < 0;
    });
}

bool CWorkoutIndex::Find(const String& workoutId, SWorkout& out) const {
    const auto first = std::lower_bound(order.begin(), order.end(), workoutId, [this](uint32_t at, const String& id) {
        return records[at].workoutId.Compare(id) < 0;
    });
    // The search stops at the first id not smaller than the wanted one, which may be a different
    // id.
    if (first == order.end() || records[*first].workoutId.Compare(workoutId) != 0) return false;
    out.rating = records[*first].rating;
    out.playCount = records[*first].playCount;
    return true;
}

}  // namespace EProfile
