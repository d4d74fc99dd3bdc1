#include "game/script/ScriptEventListener.h"

#include <string>
#include <thread>
#include <vector>

#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "game/GameStateParameters.h"
#include "game/GameTrace.h"
#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "ui/Evt_Vesk_ModalDialogClosed.h"
#include "ui/Evt_Vesk_PanelLoadCompleted.h"
#include "workout/events/Evt_Workout_Finished.h"
#include "workout/events/Evt_Workout_Paused.h"

std::map<Script*, std::list<ScriptEventListener*>> g_ScriptListeners;

namespace {

const bool scriptDestroyHookInstalled = [] {
    Script::onDestroy = &DropScriptListeners;
    return true;
}();

// All of the following only under the script manager's call lock.
//
// Calls into scripts made by HandleEvent, nested ones included. A listener
// removed while one runs may be the very listener whose HandleEvent is on the
// stack, or one the event manager has read and is about to call: it waits in
// retiredListeners until the outermost HandleEvent returns.
int deliveryDepth = 0;
std::vector<ScriptEventListener*> retiredListeners;
// The thread that delivers events (the first to call HandleEvent). Elsewhere
// the manager may sit between reading a listener and calling it, so removals
// from other threads are retired too, never deleted on the spot.
bool deliveryThreadKnown = false;
std::thread::id deliveryThread;

void DeleteRetired() {
    std::vector<ScriptEventListener*> retired;
    retired.swap(retiredListeners);
    for (ScriptEventListener* listener : retired) delete listener;
}

// The listener is already unregistered from the event manager.
void Retire(ScriptEventListener* listener) {
    const bool onDeliveryThread = deliveryThreadKnown && deliveryThread == std::this_thread::get_id();
    if (deliveryDepth == 0 && onDeliveryThread) {
        delete listener;
        DeleteRetired();
    } else {
        retiredListeners.push_back(listener);
    }
}

// One argument of a listener call. Texts point into the event, which the
// event manager keeps until every listener has had it.
struct Argument {
    enum Kind { INT, BOOL, TEXT } kind;
    int number;
    const char* text;
};

// "script FUNCTION ARG...", formatted as the game's own calls into the script.
void TraceCall(const String& function, const std::vector<Argument>& arguments) {
    if (!GameTrace::IsOpen()) return;
    std::string line = std::string("script ") + function.c_str();
    for (const Argument& argument : arguments) {
        switch (argument.kind) {
        case Argument::INT: GameTrace::AppendArgument(line, argument.number); break;
        case Argument::BOOL: GameTrace::AppendArgument(line, argument.number != 0); break;
        case Argument::TEXT: GameTrace::AppendArgument(line, argument.text); break;
        }
    }
    GameTrace::Line(line);
}

void TraceEvent(const EventType& type) {
    if (GameTrace::IsOpen()) GameTrace::Line(std::string("event ") + type.GetName().c_str());
}

// The panel id of the UI events that carry nothing else; false for others.
bool PanelOf(const IEvent& event, int& panel) {
    const EventType& type = event.GetType();
    if (type == CVesk::Evt_Vesk_PanelLoadCompleted::ms_Type) {
        panel = static_cast<const CVesk::Evt_Vesk_PanelLoadCompleted&>(event).GetPanelID();
    } else if (type == CVesk::Evt_Vesk_BackgroundFadeInCompleted::ms_Type) {
        panel = static_cast<const CVesk::Evt_Vesk_BackgroundFadeInCompleted&>(event).GetPanelID();
    } else if (type == CVesk::Evt_Vesk_BackgroundFadeOutCompleted::ms_Type) {
        panel = static_cast<const CVesk::Evt_Vesk_BackgroundFadeOutCompleted&>(event).GetPanelID();
    } else {
        return false;
    }
    return true;
}

// The arguments of the known events; false for any other event.
bool ArgumentsOf(const IEvent& event, std::vector<Argument>& arguments) {
    const EventType& type = event.GetType();
    if (type == Evt_GS_InitComplete::ms_Type) {
        // The stack's own listener traces this event.
        const GameStateParameters* parameters = static_cast<const Evt_GS_InitComplete&>(event).GetParameters();
        if (parameters != nullptr) {
            arguments.push_back({Argument::TEXT, 0, parameters->GetName().c_str()});
            // The map keeps its keys in ascending order.
            for (const auto& entry : parameters->GetParameters()) {
                arguments.push_back({Argument::TEXT, 0, entry.second.c_str()});
            }
        }
        return true;
    }
    int panel = 0;
    if (type == Evt_Workout_Finished::ms_Type) {
        // no arguments
    } else if (type == Evt_Workout_Paused::ms_Type) {
        const bool paused = static_cast<const Evt_Workout_Paused&>(event).IsPaused();
        arguments.push_back({Argument::BOOL, paused ? 1 : 0, nullptr});
    } else if (type == CVesk::Evt_Vesk_ModalDialogClosed::ms_Type) {
        const auto& closed = static_cast<const CVesk::Evt_Vesk_ModalDialogClosed&>(event);
        arguments.push_back({Argument::INT, closed.GetPanelID(), nullptr});
        for (const String& result : closed.GetResults()) arguments.push_back({Argument::TEXT, 0, result.c_str()});
    } else if (PanelOf(event, panel)) {
        arguments.push_back({Argument::INT, panel, nullptr});
    } else {
        return false;
    }
    TraceEvent(type);
    return true;
}

}  // namespace

bool ScriptEventListener::HandleEvent(const IEvent& event) {
    // A call may remove this listener (it is then retired, not deleted, but
    // nothing below reads it after the call).
    Script* const target = script;
    const String name = function;
    std::vector<Argument> arguments;
    arguments.reserve(8);
    if (!ArgumentsOf(event, arguments)) return false;
    TraceCall(name, arguments);

    ScriptCallLock lock;
    if (!deliveryThreadKnown) {
        deliveryThreadKnown = true;
        deliveryThread = std::this_thread::get_id();
    }
    ++deliveryDepth;
    ScriptManager::Instance()->SetScriptAsActive(target);
    // A missing function or a script error ends this call only.
    if (target->PreCallFunc(name.c_str())) {
        for (const Argument& argument : arguments) {
            switch (argument.kind) {
            case Argument::INT: target->PushParameter(argument.number); break;
            case Argument::BOOL: target->PushParameter(argument.number != 0); break;
            case Argument::TEXT: target->PushParameter(argument.text); break;
            }
        }
        target->CallFunc(true);
        int ignored = 0;
        target->PopReturnValue(&ignored);
        target->PostCallFunc();
    }
    --deliveryDepth;
    if (deliveryDepth == 0 && !retiredListeners.empty() && std::this_thread::get_id() == deliveryThread) {
        DeleteRetired();
    }
    return false;
}

void LuaRegisterEventListener(const char* eventName, const char* functionName) {
    // An argument that is no text names neither an event nor a function.
    if (eventName == nullptr || functionName == nullptr) return;
    Script* script = ScriptManager::Instance()->GetActiveScript();
    if (script == nullptr) return;  // only a running script registers
    auto* listener = new ScriptEventListener(script, String(functionName));
    if (!EventMgr::Instance()->RegisterListener(listener, EventType(eventName))) {
        delete listener;
        return;
    }
    g_ScriptListeners[script].push_back(listener);
}

bool LuaUnRegisterEventListener(const char* eventName, const char* functionName) {
    if (eventName == nullptr || functionName == nullptr) return false;
    Script* script = ScriptManager::Instance()->GetActiveScript();
    auto entry = g_ScriptListeners.find(script);
    if (entry == g_ScriptListeners.end()) return false;
    const String wanted(functionName);
    bool removed = false;
    std::list<ScriptEventListener*>& listeners = entry->second;
    for (auto it = listeners.begin(); it != listeners.end();) {
        ScriptEventListener* listener = *it;
        // Listeners keep no event name: every event of the function goes.
        if (listener->GetScript() == script && listener->GetFunction() == wanted) {
            EventMgr::Instance()->UnRegisterListener(listener, EventType(eventName));
            it = listeners.erase(it);
            Retire(listener);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

void DropScriptListeners(Script* script) {
    // At program exit the manager may be gone already: nothing runs then.
    if (ScriptManager::instance.load() == nullptr) return;
    ScriptCallLock lock;
    auto entry = g_ScriptListeners.find(script);
    if (entry == g_ScriptListeners.end()) return;
    EventMgr* events = EventMgr::instance.load();
    for (ScriptEventListener* listener : entry->second) {
        // Removal takes the listener out of every event's list, whatever the
        // type passed.
        if (events != nullptr) events->UnRegisterListener(listener, Evt_Workout_Finished::ms_Type);
        Retire(listener);
    }
    g_ScriptListeners.erase(entry);
}

void DeleteRetiredScriptListeners() {
    ScriptCallLock lock;
    DeleteRetired();
}
