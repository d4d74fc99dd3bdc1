/*
 * Compares type ids before the downcast, since IsPause needs an Evt_Pause_Workout; other events
 * leave the paused flag alone.
 */
#include "game/events/PauseEventListener.h"

#include "game/GameApplication.h"
#include "game/events/Evt_Pause_Workout.h"

bool PauseEventListener::HandleEvent(const IEvent& event) {
    if (event.GetType().GetId() == Evt_Pause_Workout::ms_Type.GetId()) {
        application->SetGamePaused(static_cast<const Evt_Pause_Workout&>(event).IsPause());
    }
    return false;
}
