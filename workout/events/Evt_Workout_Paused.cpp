/*
 * Defines the single type object shared by all paused notifications.
 */
#include "workout/events/Evt_Workout_Paused.h"

const EventType Evt_Workout_Paused::ms_Type("WorkoutPaused");
