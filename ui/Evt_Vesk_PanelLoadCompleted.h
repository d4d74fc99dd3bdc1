#pragma once
// "PanelLoadCompleted": a panel's movie has loaded (posted by the panel streamer). Carries the panel id;
// the script's event listeners hear it.
#include "workout/events/IEvent.h"

namespace CVesk {

class Evt_Vesk_PanelLoadCompleted : public IEvent {
public:
    explicit Evt_Vesk_PanelLoadCompleted(int panel) : panel(panel) {}
    const EventType& GetType() const override { return ms_Type; }
    int GetPanelID() const { return panel; }

    static const EventType ms_Type;

private:
    int panel;
};

}  // namespace CVesk
