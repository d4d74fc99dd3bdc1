// The workout scene element hands its workout to the data providers through
// this hook: the workout library lies below the UI and cannot call it directly.
#include "ui/DataProviderMgr.h"
#include "workout/running/WorkoutHooks.h"

namespace {

void SetDataProvidersWorkout(const Workout* workout) { DataProviderMgr::Instance()->SetCurrentWorkout(workout); }

const bool dataProviderHookInstalled = [] {
    WorkoutHooks::setCurrentWorkout = &SetDataProvidersWorkout;
    return true;
}();

}  // namespace
