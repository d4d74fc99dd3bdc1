#pragma once
// "SystemMenuOpen": a type without an event class; listened for, never queued.
#include "game/events/EventType.h"

struct Evt_Sys_MenuOpen {
    static const EventType ms_Type;
};
