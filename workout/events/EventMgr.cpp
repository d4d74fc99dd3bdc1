/*
 * Hands queued events to listeners in the order they came, using two queues that swap roles once
 * per Tick. Producers append to the active queue; Tick flips the index, then drains the queue
 * filled so far, popping each event under the lock and calling its listeners with the lock
 * released. An event queued by a listener therefore waits for the following Tick. The delivering
 * flag ties removal to delivery: while it is set, UnRegisterListener blanks slots, and
 * CompactRemoved erases them between events.
 */
#include "workout/events/EventMgr.h"

#include <algorithm>
#include <cfloat>

#include "engine/frame/TimeInfo.h"
#include "workout/events/EventType.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/events/IEvent.h"
#include "workout/events/IEventListener.h"

const float EventMgr::ms_noTimeLimit = FLT_MAX;

namespace {

// Releases the lock on every way out of a scope, including the early returns and the break inside
// Tick's loop.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& lock) : lock(lock) { lock.Lock(); }
    ~ScopedLock() { lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& lock;
};

}  // namespace

EventMgr::~EventMgr() {
    for (auto& queue : queues) {
        for (const IEvent* event : queue) {
            delete event;
        }
        queue.clear();
    }
}

bool EventMgr::RegisterListener(IEventListener* listener, const EventType& type) {
    ScopedLock hold(lock);
    ListenerList& list = listeners[type.GetId()];
    // A slot blanked during a delivery holds null and does not match, so a listener removed and
    // registered again gets a new slot at the end.
    if (std::find(list.begin(), list.end(), listener) != list.end()) {
        return false;
    }
    list.push_back(listener);
    return true;
}

bool EventMgr::UnRegisterListener(const IEventListener* listener, const EventType&) {
    ScopedLock hold(lock);
    bool found = false;
    for (auto& [id, list] : listeners) {
        for (auto it = list.begin(); it != list.end();) {
            if (*it != listener) {
                ++it;
            } else if (delivering) {
                *it = nullptr;  // the delivery's index stays valid
                removedDuringDelivery = true;
                found = true;
                ++it;
            } else {
                it = list.erase(it);
                found = true;
            }
        }
    }
    return found;
}

bool EventMgr::QueueEvent(const IEvent* event) {
    if (event == nullptr) {
        return false;
    }
    ScopedLock hold(lock);
    // Tests for the list, not its content: after a type's last listener has gone, its events are
    // still accepted and Tick just deletes them.
    if (listeners.find(event->GetType().GetId()) == listeners.end()) {
        return false;
    }
    queues[activeQueue].push_back(event);
    return true;
}

// Takes the lock for each read because a registration from a listener or another thread may
// reallocate the vector.
IEventListener* EventMgr::ListenerAt(const ListenerList& list, size_t index) {
    ScopedLock hold(lock);
    return index < list.size() ? list[index] : nullptr;
}

void EventMgr::CompactRemoved() {
    if (!removedDuringDelivery) {
        return;
    }
    removedDuringDelivery = false;
    for (auto& [id, list] : listeners) {
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    }
}

bool EventMgr::Tick(float maxTime) {
    const TimeInfo* time = TimeInfo::Instance();
    // The unlimited budget bypasses the sum. Otherwise, with running time 10 and a budget of 0.5,
    // the deadline is 10.5.
    const float deadline = maxTime == ms_noTimeLimit ? ms_noTimeLimit : time->runningTime + maxTime;

    s32 deliverIndex;
    {
        ScopedLock hold(lock);
        deliverIndex = activeQueue;
        activeQueue = (activeQueue + 1) % 2;
        // Already empty at this point, since each Tick either drains its queue or moves the rest
        // over.
        queues[activeQueue].clear();
    }
    std::deque<const IEvent*>& toDeliver = queues[deliverIndex];

    bool emptied = false;
    for (;;) {
        const IEvent* event;
        const ListenerList* list = nullptr;
        IEventListener* listener = nullptr;
        size_t count = 0;  // listeners registered later wait for the next event
        {
            // One lock per event: slots cleared during the last event are
            // compacted, the next event taken (KillPause may edit this queue
            // from another thread) and its first listener read.
            ScopedLock hold(lock);
            CompactRemoved();
            if (toDeliver.empty()) {
                delivering = false;
                emptied = true;
                break;
            }
            event = toDeliver.front();
            toDeliver.pop_front();
            auto found = listeners.find(event->GetType().GetId());
            if (found != listeners.end()) {
                list = &found->second;  // map nodes are never removed
                count = list->size();
                if (count > 0) {
                    listener = list->front();
                }
            }
            delivering = true;
        }
        // While delivering, removals only clear slots: the list never shrinks.
        for (size_t i = 0; i < count;) {
            if (listener != nullptr && listener->HandleEvent(*event)) {
                break;
            }
            if (++i < count) {
                listener = ListenerAt(*list, i);
            }
        }
        // Destroyed whether or not it was consumed, so a listener must not keep the reference.
        delete event;
        if (time->runningTime >= deadline) {
            break;
        }
    }

    ScopedLock hold(lock);
    delivering = false;
    CompactRemoved();
    if (!emptied) {
        emptied = toDeliver.empty();
        std::deque<const IEvent*>& active = queues[activeQueue];
        // With A, B and C queued, time up after A, and D queued by A's listener, the active queue
        // becomes B, C, D.
        active.insert(active.begin(), toDeliver.begin(), toDeliver.end());
        toDeliver.clear();
    }
    return emptied;
}

void EventMgr::KillPause() {
    ScopedLock hold(lock);
    // Both queues are searched because a Tick on another thread may be partway through one of
    // them.
    for (auto& queue : queues) {
        for (auto it = queue.begin(); it != queue.end();) {
            if (dynamic_cast<const Evt_Pause_Workout*>(*it) != nullptr) {
                delete *it;
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
    }
}
