#pragma once
// Mirrors "PauseWorkout" requests into the game application's paused flag.
#include "game/events/IEventListener.h"

class GameApplication;

class PauseEventListener : public IEventListener {
public:
    explicit PauseEventListener(GameApplication* application) : application(application) {}
    // Never consumes the event.
    bool HandleEvent(const IEvent& event) override;

private:
    GameApplication* application;
};
