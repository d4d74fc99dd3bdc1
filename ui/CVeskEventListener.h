#pragma once
// Hands "RegisterEvent" to the UI host; other events are ignored.
#include "workout/events/IEventListener.h"

namespace CVesk {

class CVeskEventListener : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override;
};

}  // namespace CVesk
