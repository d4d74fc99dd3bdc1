#pragma once
// "WorkoutFinished": the workout clock reached the end; queued once per
// workout state.
#include "workout/events/IEvent.h"

class Evt_Workout_Finished : public IEvent {
public:
    const EventType& GetType() const override { return ms_Type; }

    static const EventType ms_Type;
};
