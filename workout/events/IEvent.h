#pragma once
// An event: created with new by its producer, owned by the event manager
// once queued, destroyed after delivery.
#include "workout/events/EventType.h"

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual const EventType& GetType() const = 0;
};
