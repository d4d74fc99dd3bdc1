#pragma once
// "WorkoutPaused": the workout is now paused (true) or running again (false);
// queued by the workout itself, passed on to the scripts.
#include "workout/events/IEvent.h"

class Evt_Workout_Paused : public IEvent {
public:
    explicit Evt_Workout_Paused(bool paused) : paused(paused) {}
    const EventType& GetType() const override { return ms_Type; }
    bool IsPaused() const { return paused; }

    static const EventType ms_Type;

private:
    bool paused;
};
