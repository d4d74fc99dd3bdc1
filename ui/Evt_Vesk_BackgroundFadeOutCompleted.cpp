/*
 * Defines the event type built from the text "BackgroundFadeOutCompleted".
 */
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"

namespace CVesk {

const EventType Evt_Vesk_BackgroundFadeOutCompleted::ms_Type("BackgroundFadeOutCompleted");

}  // namespace CVesk
