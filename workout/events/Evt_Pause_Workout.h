#pragma once
// "PauseWorkout": asks the running workout to pause (true) or resume.
#include "workout/events/IEvent.h"

class Evt_Pause_Workout : public IEvent {
public:
    explicit Evt_Pause_Workout(bool pause) : pause(pause) {}
    const EventType& GetType() const override { return ms_Type; }
    bool IsPause() const { return pause; }

    static const EventType ms_Type;

private:
    bool pause;
};
