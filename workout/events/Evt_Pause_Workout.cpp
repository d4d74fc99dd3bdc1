/*
 * Defines the single type object that every pause request returns.
 */
#include "workout/events/Evt_Pause_Workout.h"

const EventType Evt_Pause_Workout::ms_Type("PauseWorkout");
