/*
 * Defines the one type object that stands for an exit request.
 */
#include "game/events/Evt_Sys_EndGame.h"

const EventType Evt_Sys_EndGame::ms_Type("SystemRequestExitGame");
