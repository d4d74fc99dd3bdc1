/*
 * Defines the one type object that stands for the menu opening.
 */
#include "game/events/Evt_Sys_MenuOpen.h"

const EventType Evt_Sys_MenuOpen::ms_Type("SystemMenuOpen");
