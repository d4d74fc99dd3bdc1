#pragma once
// "RegisterEvent": a panel's movie registered a listener for an event name.
// Posted from whichever thread drives the player; the host enters the name in
// the panel's registered events when the event manager delivers it.
#include "base/core/String.h"
#include "platform/os/OSTypes.h"
#include "workout/events/IEvent.h"

namespace CVesk {

class Evt_Register_Event : public IEvent {
public:
    Evt_Register_Event(u32 panel, const String& name) : panel(panel), name(name) {}
    const EventType& GetType() const override { return ms_Type; }
    u32 GetPanelID() const { return panel; }
    const String& GetEventName() const { return name; }

    static const EventType ms_Type;

private:
    u32 panel;
    String name;
};

}  // namespace CVesk
