/*
 * Defines the one type object that GetType returns for listener registrations.
 */
#include "ui/Evt_Register_Event.h"

namespace CVesk {

const EventType Evt_Register_Event::ms_Type("RegisterEvent");

}  // namespace CVesk
