/*
 * Keeps a list of named events, a list of listeners and a queue of deliveries, tied together by a
 * serial number per event rather than by name or pointer. Once enabled, adding a name records the
 * event, publishes a script object for it and registers the name with the host. Scripts then add
 * and remove listeners through two functions bound to the serial. An incoming host event is
 * matched by name and copied into the queue, and a later run calls onEvent on each queued
 * listener.
 */
#include "platform/swf/ExtendedEvents.h"

#include <algorithm>
#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/Builtins.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ScriptObject;
using swf::script::ScriptValue;

// The three lists allocate from the player's context, so player must be non-null and its context
// ready by now.
ExtendedEvents::ExtendedEvents(PlatformPlayer* player)
    : player_(player),
      events_(swf::Allocator<Event>(player->Context())),
      listeners_(swf::Allocator<Listener>(player->Context())),
      delayed_(swf::Allocator<Delayed>(player->Context())) {}

ExtendedEvents::~ExtendedEvents() { Clear(); }

void ExtendedEvents::Enable() { enabled_ = true; }

// The pointer is good only until events_ next grows or shrinks, so callers must not keep it across
// AddEvent or DropEvent.
ExtendedEvents::Event* ExtendedEvents::Find(uint64_t serial) {
    for (Event& e : events_) {
        if (e.serial == serial) {
            return &e;
        }
    }
    return nullptr;
}

uint16_t ExtendedEvents::ListenerCount(const char* name) const {
    for (const Event& e : events_) {
        if (e.name == name) {
            return e.listeners;
        }
    }
    return 0;
}

int ExtendedEvents::AddEvent(const char* name) {
    if (!enabled_ || name == nullptr || *name == 0) {
        return 0;
    }
    for (const Event& e : events_) {
        if (e.name == name) {
            return 1;
        }
    }
    // Serials only count up: an event added as 1, dropped and added again becomes 2, so functions
    // still bound to 1 cannot reach the new one.
    events_.push_back(Event{swf::String(name, swf::Allocator<char>(player_->Context())), 0, nextSerial_++});
    if (!AddSlot(events_.back())) {
        events_.pop_back();
        return 0;
    }
    swf::Vector<char16_t> storage{swf::Allocator<char16_t>(player_->Context())};
    const FI_Text text = TextForHost(player_, name, storage);
    return PC_SI_RegisterForEvent(player_, &text) > 0 ? 1 : 0;
}

bool ExtendedEvents::AddSlot(const Event& event) {
    swf::script::ActionVM& vm = player_->Script();
    if (!vm.GlobalsReady()) {
        return true;  // nowhere to store it; the event still counts
    }
    // The slot and its two functions are read-only to scripts: a movie cannot
    // replace an event another listens to.
    ScriptObject* slot = vm.NewPlainObject();
    const ScriptValue held = vm.Value(slot);
    ScriptObject* add = vm.NewFunction(swf::script::BuiltinEventAddListener);
    add->boundSerial = event.serial;
    slot->Set("addListener", vm.Value(add), true);
    ScriptObject* remove = vm.NewFunction(swf::script::BuiltinEventRemoveListener);
    remove->boundSerial = event.serial;
    slot->Set("removeListener", vm.Value(remove), true);
    if (ScriptValue* host = vm.Global()->Find("ExtendedEvents"); host != nullptr && host->IsObject()) {
        host->AsObject()->Set(event.name.c_str(), held, true);
    }
    return true;
}

bool ExtendedEvents::AddListener(uint64_t serial, const ScriptValue& listener) {
    Event* event = Find(serial);
    if (event == nullptr || !listener.IsObject()) {
        return false;
    }
    // Listeners are matched by object identity. A repeated add succeeds without raising the count,
    // so a single remove undoes it.
    for (const Listener& l : listeners_) {
        if (l.event == serial && l.object.AsObject() == listener.AsObject()) {
            return true;
        }
    }
    // At 65535 one more would wrap the count to 0, and a later removal could then drop the event
    // while listeners remain.
    if (event->listeners == UINT16_MAX) {
        return false;
    }
    listeners_.push_back(Listener{serial, listener});
    ++event->listeners;
    return true;
}

bool ExtendedEvents::RemoveListener(uint64_t serial, const ScriptValue& listener) {
    Event* event = Find(serial);
    if (event == nullptr || !listener.IsObject()) {
        return false;
    }
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.event == serial && l.object.AsObject() == listener.AsObject();
    });
    if (it == listeners_.end()) {
        return false;
    }
    // Deliveries already queued for this listener hold their own value and still run.
    listeners_.erase(it);
    if (--event->listeners == 0) {
        DropEvent(serial);
    }
    return true;
}

void ExtendedEvents::DropEvent(uint64_t serial) {
    auto it = std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.serial == serial; });
    if (it == events_.end()) {
        return;
    }
    swf::script::ActionVM& vm = player_->Script();
    // Without globals there is no member to take away, but the host is still told.
    if (vm.GlobalsReady()) {
        if (ScriptValue* host = vm.Global()->Find("ExtendedEvents"); host != nullptr && host->IsObject()) {
            host->AsObject()->Remove(it->name.c_str());
        }
    }
    swf::Vector<char16_t> storage{swf::Allocator<char16_t>(player_->Context())};
    // Erasing destroys the stored name, so a copy is taken for the host call.
    const swf::String name = it->name;
    events_.erase(it);
    const FI_Text text = TextForHost(player_, name.c_str(), storage);
    PC_SI_UnregisterEvent(player_, &text);
}

int ExtendedEvents::HandleExtendedEvent(int count, const FI_Text* texts) {
    if (count <= 0 || texts == nullptr) {
        return 0;
    }
    if (!enabled_) {
        return 6;
    }
    swf::String name{swf::Allocator<char>(player_->Context())};
    if (!TextToUtf8(player_, texts[0], name)) {
        return 0;
    }
    const Event* event = nullptr;
    for (const Event& e : events_) {
        if (e.name == name) {  // letter case counts
            event = &e;
            break;
        }
    }
    if (event == nullptr) {
        return 0;
    }
    swf::Vector<swf::String> arguments{swf::Allocator<swf::String>(player_->Context())};
    for (int i = 1; i < count; ++i) {
        swf::String text{swf::Allocator<char>(player_->Context())};
        // An argument that fails to convert becomes an empty text, which keeps the later ones in
        // position.
        if (!TextToUtf8(player_, texts[i], text)) {
            text.clear();
        }
        arguments.push_back(std::move(text));
    }
    int queued = 0;
    for (const Listener& l : listeners_) {
        if (l.event == event->serial) {
            // Each delivery owns its listener value and arguments: three texts and two listeners
            // queue two deliveries of two arguments each, and the result is 1.
            delayed_.push_back(Delayed{l.event, l.object, arguments});
            queued = 1;
        }
    }
    return queued;
}

std::size_t ExtendedEvents::RunDelayed() {
    if (delayed_.empty()) {
        return 0;
    }
    swf::Vector<Delayed> now{swf::Allocator<Delayed>(player_->Context())};
    // onEvent may queue more events. Swapping first keeps this loop's vector unchanged while they
    // collect in delayed_.
    now.swap(delayed_);
    for (Delayed& d : now) {
        // An earlier onEvent may have stopped the player; the rest of the batch is then discarded,
        // not queued again.
        if (player_->stopped) {
            break;
        }
        Deliver(d);
    }
    return now.size();
}

int ExtendedEvents::Deliver(Delayed& delayed) {
    swf::script::ActionVM& vm = player_->Script();
    if (!delayed.listener.IsObject()) {
        return 0;
    }
    swf::Vector<ScriptValue> args{swf::Allocator<ScriptValue>(player_->Context())};
    for (const swf::String& a : delayed.arguments) {
        args.push_back(vm.Text(a.c_str()));
    }
    // The previous event info is put back after the call, so code running around this delivery
    // sees its own again.
    const FI_PlayerEventInfo saved = player_->eventInfo;
    player_->eventInfo = FI_PlayerEventInfo{0, EventInfoCode, nullptr};
    const bool called = vm.CallMember(delayed.listener.AsObject(), "onEvent", args.data(), args.size());
    player_->eventInfo = saved;
    return called ? 0 : 1;
}

// enabled_ and nextSerial_ keep their values, so events added afterwards still get fresh serials.
void ExtendedEvents::Clear() {
    delayed_.clear();
    listeners_.clear();
    events_.clear();
}
