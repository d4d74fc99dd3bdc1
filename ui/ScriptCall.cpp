/*
 * Calls named script functions for the UI in one fixed sequence: ScriptCallScope takes the call
 * lock, checks the function exists, activates the script and prepares the call. The caller then
 * pushes arguments in order, runs CallFunc, pops the result if the call succeeded, and ends with
 * PostCallFunc. The scope object unlocks on return, so results are read while the lock is still
 * held.
 */
#include "ui/ScriptCall.h"

#include "base/scripting/LuaScript.h"
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "base/scripting/ScriptParameter.h"

namespace CVesk {

namespace {

// Takes the call lock and makes the script active; false (lock released)
// when the script does not define the function.
class ScriptCallScope {
public:
    // HasFunction creates its own ScriptCallLock while this lock is held, so the two must be able
    // to nest on one thread. A null script returns before locking, and locked stays false so that
    // the destructor does not unlock.
    ScriptCallScope(Script* script, const char* name) {
        if (script == nullptr) return;
        ScriptManager::Instance()->GetScriptCallLock().Lock();
        locked = true;
        if (!ScriptCall::HasFunction(script, name)) return;
        ScriptManager::Instance()->SetScriptAsActive(script);
        ready = script->PreCallFunc(name);
    }
    ~ScriptCallScope() {
        if (locked) ScriptManager::Instance()->GetScriptCallLock().Unlock();
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;
    bool ready = false;

private:
    bool locked = false;
};

// Each case pushes exactly one value, even for null text or an unknown type, so later arguments
// keep their positions: three parameters with an unknown second still arrive as three.
void PushScriptParameter(Script* script, const ScriptParameter& parameter) {
    switch (parameter.type) {
        case ScriptParameter::TYPE_INT: script->PushParameter(parameter.value.i); break;
        case ScriptParameter::TYPE_FLOAT: script->PushParameter(parameter.value.f); break;
        case ScriptParameter::TYPE_BOOL: script->PushParameter(parameter.value.b); break;
        case ScriptParameter::TYPE_STRING:
            script->PushParameter(parameter.value.text != nullptr ? parameter.value.text : "");
            break;
        default: script->PushParameter(""); break;
    }
}

}  // namespace

bool ScriptCall::HasFunction(Script* script, const char* name) {
    if (script == nullptr || name == nullptr) return false;
    auto* lua = dynamic_cast<LuaScript*>(script);
    if (lua == nullptr) return true;  // other languages report their own missing functions
    ScriptCallLock lock;
    // Protected: a script whose globals raise on unknown names must not end
    // the program when the UI asks for a function it does not define.
    return lua->HasFunction(name);
}

bool ScriptCall::CallWithParameters(Script* script, const char* name, const ScriptParameter* parameters, int count) {
    ScriptCallScope scope(script, name);
    if (!scope.ready) return false;
    for (int i = 0; i < count; ++i) PushScriptParameter(script, parameters[i]);
    // Only success is reported; the function's own result is not read.
    const bool ok = script->CallFunc(true);
    script->PostCallFunc();
    return ok;
}

bool ScriptCall::CallNoArguments(Script* script, const char* name) {
    ScriptCallScope scope(script, name);
    if (!scope.ready) return false;
    const bool ok = script->CallFunc(true);
    // True means the function ran, not what it answered: a script returning false still gives true
    // here.
    bool ignored = false;
    if (ok) script->PopReturnValue(&ignored);
    script->PostCallFunc();
    return ok;
}

bool ScriptCall::CallWithInt(Script* script, const char* name, int value) {
    ScriptCallScope scope(script, name);
    if (!scope.ready) return false;
    script->PushParameter(value);
    const bool ok = script->CallFunc(true);
    int ignored = 0;
    if (ok) script->PopReturnValue(&ignored);
    script->PostCallFunc();
    return ok;
}

// An empty text has several causes: no such function, a failed call, or a function that really
// returned "". Callers cannot tell them apart.
String ScriptCall::CallGetText(Script* script, const char* name, const char* argument) {
    String result;
    ScriptCallScope scope(script, name);
    if (!scope.ready) return result;
    script->PushParameter(argument != nullptr ? argument : "");
    // A failed call leaves its error message on top: that is no answer.
    if (script->CallFunc(true)) script->PopReturnValue(&result);
    script->PostCallFunc();
    return result;
}

bool ScriptCall::CallWithTwoTexts(Script* script, const char* name, const char* first, const char* second) {
    ScriptCallScope scope(script, name);
    if (!scope.ready) return false;
    script->PushParameter(first != nullptr ? first : "");
    script->PushParameter(second != nullptr ? second : "");
    const bool ok = script->CallFunc(true);
    int ignored = 0;
    if (ok) script->PopReturnValue(&ignored);
    script->PostCallFunc();
    return ok;
}

}  // namespace CVesk
