/*
 * Forwards workout events to optional callbacks; while a callback is null its call does nothing,
 * so callers need no check of their own.
 */
#include "workout/running/WorkoutHooks.h"

void WorkoutHooks::BroadcastCommand(const char* command, const char* parameter) {
    if (broadcastCommand != nullptr) {
        broadcastCommand(command, parameter);
    }
}

void WorkoutHooks::CheckErrorWithDummyIO() {
    if (checkErrorWithDummyIO != nullptr) {
        checkErrorWithDummyIO();
    }
}

void WorkoutHooks::SetCurrentWorkout(const Workout* workout) {
    if (setCurrentWorkout != nullptr) {
        setCurrentWorkout(workout);
    }
}
