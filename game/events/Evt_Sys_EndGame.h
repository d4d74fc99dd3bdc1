#pragma once
// "SystemRequestExitGame": a type without an event class; listened for, never queued.
#include "game/events/EventType.h"

struct Evt_Sys_EndGame {
    static const EventType ms_Type;
};
