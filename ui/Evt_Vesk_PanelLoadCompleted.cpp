/*
 * Defines the one type object that GetType returns for loaded panels.
 */
#include "ui/Evt_Vesk_PanelLoadCompleted.h"

namespace CVesk {

const EventType Evt_Vesk_PanelLoadCompleted::ms_Type("PanelLoadCompleted");

}  // namespace CVesk
