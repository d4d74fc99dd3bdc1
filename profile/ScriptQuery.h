#pragma once
// One question to a script of the profile's managers: under the script-call
// lock, with the script made active for the call (and the previous one active
// again afterwards, since the goal natives may run inside another script's
// call), arguments pushed as given, one result popped.
//
// A missing script or a failed call (missing function, script error) answers
// the fallback; a nil result leaves it too (a nil number reads 0, a nil
// boolean false).
//
// A walk that asks one question per entry holds a Session for the walk and
// asks through it: the lock is taken and the script made active once, not
// per question.
#include <optional>

#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"

class ScriptQuery {
public:
    template <class R, class... A>
    static R Ask(Script* script, const char* function, const R& fallback, const A&... arguments) {
        if (script == nullptr) return fallback;
        Session session(script);
        return session.Ask(function, fallback, arguments...);
    }

    // Holds the call lock with the script active (the previous one active
    // again at the end). script may be null: every question then answers its
    // fallback.
    class Session {
    public:
        explicit Session(Script* script) : script(script) {
            if (script == nullptr) return;
            lock.emplace();
            ScriptManager* manager = ScriptManager::Instance();
            previous = manager->GetActiveScript();
            manager->SetScriptAsActive(script);
        }
        ~Session() {
            if (script != nullptr) ScriptManager::Instance()->SetScriptAsActive(previous);
        }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        template <class R, class... A>
        R Ask(const char* function, const R& fallback, const A&... arguments) {
            if (script == nullptr) return fallback;
            R value = fallback;
            const bool ok = Script::CallHelper<R, A...>::Call(script, function, &value, arguments...);
            // A native may have made another script active and left it so.
            ScriptManager::Instance()->SetScriptAsActive(script);
            return ok ? value : fallback;
        }

    private:
        Script* script;
        Script* previous = nullptr;
        std::optional<ScriptCallLock> lock;
    };
};
