#include "workout/events/WorkoutEventListener.h"

#include "workout/events/Evt_Pause_Workout.h"
#include "workout/running/Workout.h"

bool WorkoutEventListener::HandleEvent(const IEvent& event) {
    // Types are told apart by their hash, as the scripts address them; the
    // class check keeps a foreign event of a colliding name from being read.
    if (workout == nullptr || event.GetType().GetId() != Evt_Pause_Workout::ms_Type.GetId()) {
        return false;
    }
    if (const auto* pause = dynamic_cast<const Evt_Pause_Workout*>(&event)) {
        workout->Pause(pause->IsPause());
    }
    return false;
}
