#pragma once
// Scripts react to engine events by name: "RegisterEventListener" binds an
// event name to a script function, which then hears every delivery of that
// event with the event's data as arguments ("GameStateInitComplete": the
// state's name, then its parameters' values by parameter name;
// "WorkoutFinished": none; "WorkoutPaused": whether the workout is paused;
// the UI's "PanelLoadCompleted", "BackgroundFadeInCompleted",
// "BackgroundFadeOutCompleted": the panel id; "ModalDialogClosed": the panel
// id, then each result).
// "UnRegisterEventListener" removes a script's listeners of a function,
// whatever their event.
//
// g_ScriptListeners owns the listeners, per script; a script being deleted
// drops its own (the event manager would otherwise call into freed memory).
// The registry is only touched under the script manager's call lock. A
// listener removed while a delivery runs (even from its own call) is deleted
// once the outermost delivery has returned.
#include <list>
#include <map>

#include "base/core/String.h"
#include "game/events/IEventListener.h"

class Script;

class ScriptEventListener : public IEventListener {
public:
    ScriptEventListener(Script* script, const String& function) : script(script), function(function) {}
    // Calls the script function for the known events (traced as "script
    // FUNCTION ARG..."); always false, so the event goes on to the listeners
    // after it.
    bool HandleEvent(const IEvent& event) override;

    Script* GetScript() const { return script; }
    const String& GetFunction() const { return function; }

private:
    Script* script;  // not owned
    String function;
};

extern std::map<Script*, std::list<ScriptEventListener*>> g_ScriptListeners;

// The natives "RegisterEventListener" and "UnRegisterEventListener", for the
// active script.
void LuaRegisterEventListener(const char* eventName, const char* functionName);
bool LuaUnRegisterEventListener(const char* eventName, const char* functionName);
// Unregisters every listener of the script, deletes them (or retires them
// while a delivery runs) and drops its entry.
void DropScriptListeners(Script* script);
