/*
 * Defines the event type built from the text "BackgroundFadeInCompleted".
 */
#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"

namespace CVesk {

const EventType Evt_Vesk_BackgroundFadeInCompleted::ms_Type("BackgroundFadeInCompleted");

}  // namespace CVesk
