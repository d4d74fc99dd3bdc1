/*
 * Defines the one type object shared by all modal dialog results.
 */
#include "ui/Evt_Vesk_ModalDialogClosed.h"

namespace CVesk {

const EventType Evt_Vesk_ModalDialogClosed::ms_Type("ModalDialogClosed");

}  // namespace CVesk
