#include "game/script/ScriptEventListener.h"

#include <string>
#include <vector>

#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "game/GameStateParameters.h"
#include "game/GameTrace.h"
#include "game/events/EventMgr.h"
#include "game/events/EventType.h"
#include "game/events/Evt_GS_InitComplete.h"
#include "workout/events/Evt_Workout_Finished.h"

std::map<Script*, std::list<ScriptEventListener*>> g_ScriptListeners;

namespace {

const bool scriptDestroyHookInstalled = [] {
    Script::onDestroy = &DropScriptListeners;
    return true;
}();

// Calls function with texts under the call lock, the script active; the
// trace shows the call as the game's own calls into the script do.
void CallWithTexts(Script* script, const String& function, const std::vector<String>& texts) {
    if (GameTrace::IsOpen()) {
        std::string line = std::string("script ") + function.c_str();
        for (const String& text : texts) line += std::string(" \"") + text.c_str() + "\"";
        GameTrace::Line(line);
    }
    ScriptCallLock lock;
    ScriptManager::Instance()->SetScriptAsActive(script);
    if (!script->PreCallFunc(function.c_str())) return;
    for (const String& text : texts) script->PushParameter(text.c_str());
    script->CallFunc(true);
    int ignored = 0;
    script->PopReturnValue(&ignored);
    script->PostCallFunc();
}

}  // namespace

bool ScriptEventListener::HandleEvent(const IEvent& event) {
    const EventType& type = event.GetType();
    std::vector<String> texts;
    if (type == Evt_GS_InitComplete::ms_Type) {
        // The stack's own listener traces this event.
        const auto& initComplete = static_cast<const Evt_GS_InitComplete&>(event);
        const GameStateParameters* parameters = initComplete.GetParameters();
        if (parameters != nullptr) {
            texts.push_back(parameters->GetName());
            // The map keeps its keys in ascending order.
            for (const auto& entry : parameters->GetParameters()) texts.push_back(entry.second);
        }
    } else if (type == Evt_Workout_Finished::ms_Type) {
        GameTrace::Line(std::string("event ") + type.GetName().c_str());
    } else {
        return false;
    }
    CallWithTexts(script, function, texts);
    return false;
}

void LuaRegisterEventListener(const char* eventName, const char* functionName) {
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
    Script* script = ScriptManager::Instance()->GetActiveScript();
    auto entry = g_ScriptListeners.find(script);
    if (entry == g_ScriptListeners.end()) return false;
    bool removed = false;
    std::list<ScriptEventListener*>& listeners = entry->second;
    for (auto it = listeners.begin(); it != listeners.end();) {
        ScriptEventListener* listener = *it;
        if (listener->GetScript() == script && listener->GetFunction() == String(functionName)) {
            EventMgr::Instance()->UnRegisterListener(listener, EventType(eventName));
            it = listeners.erase(it);
            delete listener;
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
        // Removal takes the listener out of every type's list.
        if (events != nullptr) events->UnRegisterListener(listener, Evt_Workout_Finished::ms_Type);
        delete listener;
    }
    g_ScriptListeners.erase(entry);
}
