#pragma once
// The catalogue of workouts and classes.
//
// Lacks, until the workout catalogue lands: the shortcuts, the content
// folders and every record; the catalogue is always empty. It keeps the
// running workout that the scene element sets.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class Workout;
namespace CData {
class ClassInfo;
class WorkoutInfo;
class WorkoutMetaInfo;
}  // namespace CData

class WorkoutManager : public Singleton<WorkoutManager, 4> {
public:
    void Init();
    void Exit();
    void Free();
    CData::WorkoutInfo* LoadWorkoutInfo(const String& directory) const;  // null: nothing to read
    bool GetClassById(const String& id, CData::ClassInfo& out) const;
    bool GetWorkoutById(const String& id, CData::WorkoutMetaInfo& out) const;
    void CollectAllWorkoutIDs(std::vector<String>& ids) const;
    int GetNumWorkouts() const;

    Workout* currentWorkout = nullptr;
};
