#pragma once
// One question to a script of the profile's managers: under the script-call
// lock, with the script made active for the call (and the previous one active
// again afterwards, since the goal natives may run inside another script's
// call), arguments pushed as given, one result popped.
//
// A missing script or a failed call (missing function, script error) answers
// the fallback; a nil result leaves it too (a nil number reads 0, a nil
// boolean false).
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"

class ScriptQuery {
public:
    template <class R, class... A>
    static R Ask(Script* script, const char* function, const R& fallback, const A&... arguments) {
        if (script == nullptr) return fallback;
        R value = fallback;
        ScriptCallLock lock;
        ScriptManager* manager = ScriptManager::Instance();
        Script* previous = manager->GetActiveScript();
        manager->SetScriptAsActive(script);
        const bool ok = Script::CallHelper<R, A...>::Call(script, function, &value, arguments...);
        manager->SetScriptAsActive(previous);
        return ok ? value : fallback;
    }
};
