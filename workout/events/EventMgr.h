#pragma once
// Queues events from any thread and delivers them once per frame on the main
// thread to the listeners registered for each event's type. It lives with
// the workout, the lowest layer that queues and listens (the game above it
// reaches it through game/events).
//
// One lock guards the queues, the active index and the listener map; it is
// never held while a listener runs, so listeners may queue (delivered at the
// next Tick), register or unregister. A listener removed during a delivery
// is neither called nor touched afterwards: removal only clears its slot
// while a delivery runs, and the slots are compacted once the event is done.
#include <deque>
#include <unordered_map>
#include <vector>

#include "base/core/Singleton.h"
#include "base/threads/CriticalSection.h"
#include "platform/os/OSTypes.h"

class EventType;
class IEvent;
class IEventListener;

class EventMgr : public Singleton<EventMgr, 4> {
public:
    EventMgr() = default;
    // Destroys the events still queued.
    ~EventMgr() override;

    // Passed to Tick: no time limit (the largest finite float).
    static const float ms_noTimeLimit;

    // Appends the listener to its type's list (created on first use); false
    // when it is already there.
    bool RegisterListener(IEventListener* listener, const EventType& type);
    // Removes the listener from every type's list (the type is not
    // consulted); true when it was in at least one. Lists stay in the map.
    bool UnRegisterListener(const IEventListener* listener, const EventType& type);

    // False when no listener was ever registered for the event's type: the
    // caller keeps the event and must delete it. True: the manager owns it.
    bool QueueEvent(const IEvent* event);

    // Delivers the events queued before the call until the engine's running
    // time reaches running time + maxTime (a budget <= 0 delivers one event);
    // leftovers go back ahead of newer events. True when all were delivered.
    bool Tick(float maxTime);

    // Destroys every queued pause request, keeping the other events' order.
    void KillPause();

private:
    using ListenerList = std::vector<IEventListener*>;

    // The listener at `index` of `list`, read under the lock (null when
    // removed, or past the end).
    IEventListener* ListenerAt(const ListenerList& list, size_t index);
    // Drops the slots cleared during a delivery; the caller holds the lock.
    void CompactRemoved();

    std::unordered_map<u32, ListenerList> listeners;
    std::deque<const IEvent*> queues[2];
    s32 activeQueue = 0;
    CriticalSection lock;
    bool delivering = false;       // a delivery reads the lists: removals only clear slots
    bool removedDuringDelivery = false;
};
