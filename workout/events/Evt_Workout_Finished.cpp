/*
 * Defines the single type object shared by all finished events.
 */
#include "workout/events/Evt_Workout_Finished.h"

const EventType Evt_Workout_Finished::ms_Type("WorkoutFinished");
