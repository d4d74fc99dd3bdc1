#pragma once
// Pauses and resumes its workout on "PauseWorkout"; never consumes the event,
// so the game's own pause listener sees it too.
#include "workout/events/IEventListener.h"

class Workout;

class WorkoutEventListener : public IEventListener {
public:
    explicit WorkoutEventListener(Workout* workout) : workout(workout) {}
    bool HandleEvent(const IEvent& event) override;

private:
    Workout* workout;  // not owned
};
