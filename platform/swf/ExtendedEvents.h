#pragma once
// Named events the host sends to a movie (FI_SendEvent, "Startup",
// "Shutdown"), delivered to listener objects through onEvent. One per player,
// made on first use; enabled by a movie reading a member of the global
// ExtendedEvents object, which also adds the event of that name. Each event's
// member of ExtendedEvents carries addListener and removeListener; an event
// goes again with its last listener. Listeners are held by a counted
// reference; deliveries wait in a queue until the player's next step runs them.
#include <cstddef>
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ScriptValue.h"

class PlatformPlayer;

class ExtendedEvents {
public:
    // The selector of the enabling native; any other is the name lookup.
    static constexpr int SelectorEnable = 256;
    // The delayed-event kind of a delivery.
    static constexpr int DelayedKind = 0xF011;
    // The event info code scripts run under while onEvent runs.
    static constexpr int EventInfoCode = 64;

    explicit ExtendedEvents(PlatformPlayer* player);
    ~ExtendedEvents();
    ExtendedEvents(const ExtendedEvents&) = delete;
    ExtendedEvents& operator=(const ExtendedEvents&) = delete;

    bool Enabled() const { return enabled_; }
    // Enables once; the lists exist from then on.
    void Enable();
    // 1 when the event exists afterwards and the host took it; 0 when not
    // enabled, nameless or refused. A known name answers 1 and adds nothing.
    int AddEvent(const char* name);
    // The listener natives; the event is named by its serial (a dropped
    // event's natives find nothing).
    bool AddListener(uint64_t event, const swf::script::ScriptValue& listener);
    bool RemoveListener(uint64_t event, const swf::script::ScriptValue& listener);
    // Queues one delivery per listener of texts[0]: 0 for no texts, an
    // unknown name or no listener, 6 while not enabled, 1 when queued.
    int HandleExtendedEvent(int count, const FI_Text* texts);
    // Runs the queued deliveries (those queued meanwhile wait for the next
    // call); how many ran.
    std::size_t RunDelayed();
    std::size_t Pending() const { return delayed_.size(); }
    // Every event and listener goes; deliveries not yet run too.
    void Clear();

    std::size_t EventCount() const { return events_.size(); }
    uint16_t ListenerCount(const char* name) const;

private:
    struct Event {
        swf::String name;
        uint16_t listeners;
        uint64_t serial;
    };
    struct Listener {
        uint64_t event;
        swf::script::ScriptValue object;
    };
    struct Delayed {
        uint64_t event;
        swf::script::ScriptValue listener;
        swf::Vector<swf::String> arguments;
    };
    Event* Find(uint64_t serial);
    bool AddSlot(const Event& event);
    void DropEvent(uint64_t serial);
    int Deliver(Delayed& delayed);

    PlatformPlayer* player_;
    swf::Vector<Event> events_;
    swf::Vector<Listener> listeners_;
    swf::Vector<Delayed> delayed_;
    uint64_t nextSerial_ = 1;
    bool enabled_ = false;
};
