#pragma once
// Receives events of the types it is registered for; never owned by the
// manager, and unregistered by its owner before it is destroyed.
class IEvent;

class IEventListener {
public:
    virtual ~IEventListener() = default;
    // True consumes the event: later listeners of its type do not see it.
    virtual bool HandleEvent(const IEvent& event) = 0;
};
