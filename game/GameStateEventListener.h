#pragma once
// Keeps "GameStateInitComplete" listened to (the event manager refuses events
// of a type without listeners); never consumes it, so the script's listeners
// hear it too.
#include "game/events/IEventListener.h"

class GameStateStack;

class GameStateEventListener : public IEventListener {
public:
    explicit GameStateEventListener(GameStateStack* stack) : stack(stack) {}
    bool HandleEvent(const IEvent& event) override;

private:
    [[maybe_unused]] GameStateStack* stack;
};
