/*
 * Traces the type name of each event it is handed and claims none.
 */
#include "game/GameStateEventListener.h"

#include <string>

#include "game/GameTrace.h"
#include "game/events/IEvent.h"

bool GameStateEventListener::HandleEvent(const IEvent& event) {
    GameTrace::Line(std::string("event ") + event.GetType().GetName().c_str());
    return false;
}
