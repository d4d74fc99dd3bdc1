/*
 * Answers how many items a class holds from two caches, each filled by the first call that needs
 * it and kept for the object's lifetime. A new object is needed to see later catalogue changes.
 * Count is const but writes these caches without a lock, so one object should stay on one thread.
 */
#include "ui/ClassWorkoutCounts.h"

#include <algorithm>

#include "ui/DataProviderHelper.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

unsigned ClassWorkoutCounts::Count(const CData::ClassInfo& cls) const {
    if (cls.containsClasses) {
        // A separate flag is needed because zero is a valid count.
        if (!newClassesCounted) {
            std::vector<CData::ClassInfo> classes;
            WorkoutManager::Instance()->CollectClassesByFilter<DataProviderHelper::SFilterNewClasses>(classes);
            newClasses = unsigned(classes.size());
            newClassesCounted = true;
        }
        return newClasses;
    }
    if (!workoutsCollected) {
        std::vector<CData::WorkoutMetaInfo> workouts;
        WorkoutManager::Instance()->CollectAllWorkouts(workouts);
        workoutClassIds.reserve(workouts.size());
        for (const CData::WorkoutMetaInfo& workout : workouts) workoutClassIds.push_back(workout.classID);
        std::sort(workoutClassIds.begin(), workoutClassIds.end());
        workoutsCollected = true;
    }
    // Equal ids lie side by side after the sort: with A, A, B the range for A spans 2 entries, and
    // an unknown id gives an empty range, so 0.
    const auto range = std::equal_range(workoutClassIds.begin(), workoutClassIds.end(), cls.classID);
    return unsigned(range.second - range.first);
}
