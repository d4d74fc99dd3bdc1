/*
 * Checks the event's type before the cast that relies on it, then passes the panel id and event
 * name to the host. The result is false either way.
 */
#include "ui/CVeskEventListener.h"

#include "ui/CMain.h"
#include "ui/Evt_Register_Event.h"

namespace CVesk {

bool CVeskEventListener::HandleEvent(const IEvent& event) {
    if (event.GetType() != Evt_Register_Event::ms_Type) return false;
    const auto& registered = static_cast<const Evt_Register_Event&>(event);
    CMain::Instance()->RegisterEvent(registered.GetPanelID(), registered.GetEventName().c_str());
    return false;
}

}  // namespace CVesk
