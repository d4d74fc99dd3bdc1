#pragma once
// "ModalDialogClosed": the script closed a modal dialog panel with its
// results (posted by "CloseModalDialog"). Carries the panel id and a copy of
// the results; the script's event listeners hear it.
#include <vector>

#include "base/core/String.h"
#include "workout/events/IEvent.h"

namespace CVesk {

class Evt_Vesk_ModalDialogClosed : public IEvent {
public:
    Evt_Vesk_ModalDialogClosed(int panel, const std::vector<String>& results) : panel(panel), results(results) {}
    const EventType& GetType() const override { return ms_Type; }
    int GetPanelID() const { return panel; }
    const std::vector<String>& GetResults() const { return results; }

    static const EventType ms_Type;

private:
    int panel;
    std::vector<String> results;
};

}  // namespace CVesk
