#pragma once
// "GameStateInitComplete": a pushed state finished its PostInit. Carries its
// own copy of the state's name and parameters, deleted with the event.
#include "game/events/IEvent.h"

class GameStateParameters;

class Evt_GS_InitComplete : public IEvent {
public:
    explicit Evt_GS_InitComplete(const GameStateParameters& parameters);
    ~Evt_GS_InitComplete() override;
    Evt_GS_InitComplete(const Evt_GS_InitComplete&) = delete;
    Evt_GS_InitComplete& operator=(const Evt_GS_InitComplete&) = delete;

    const EventType& GetType() const override { return ms_Type; }
    const GameStateParameters* GetParameters() const { return parameters; }

    static const EventType ms_Type;

private:
    GameStateParameters* parameters;
};
