/*
 * Rebuilds the source's parameters in an object the event owns, name first and then pair by pair,
 * so a queued event does not need the source object.
 */
#include "game/events/Evt_GS_InitComplete.h"

#include "game/GameStateParameters.h"

const EventType Evt_GS_InitComplete::ms_Type("GameStateInitComplete");

Evt_GS_InitComplete::Evt_GS_InitComplete(const GameStateParameters& source)
    : parameters(new GameStateParameters(source.GetName().c_str())) {
    for (const auto& [key, value] : source.GetParameters()) parameters->AddParameter(key.c_str(), value.c_str());
}

Evt_GS_InitComplete::~Evt_GS_InitComplete() { delete parameters; }
