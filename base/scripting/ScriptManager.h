#pragma once
// Loads scripts (the implementation chosen by file extension), keeps the list
// of loaded scripts and owns the call lock that serialises every call between
// the game and the scripts (re-entrant: a native may call into a script).
//
// Script errors (compile and run time, with the script's name and line) are
// reported through ReportError to the error handler; the default handler
// writes one line to stderr.
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"

class Script;

class ScriptManager : public Singleton<ScriptManager, 4> {
public:
    using PathCallback = Delegate<String, const String&>;
    using ErrorHandler = Delegate<void, const char*>;

    ScriptManager();
    ~ScriptManager() override;

    void Init();
    // Deletes every script and empties the list.
    void Exit();

    Script* LoadFile(const char* path, bool load) { return LoadFile(path, nullptr, load); }
    // Null when the file does not exist or its extension names no script
    // class ("lua"; "c" and "nut" name classes this program does not have).
    Script* LoadFile(const char* path, const char* name, bool load);
    // The callback's mapping of path when that file exists, else path.
    String GetOnDiskFileName(const char* path);
    // Later scripts move down; when it was the active script (or none is
    // active) the first remaining one becomes active. Null is ignored.
    void RemoveScriptFromList(Script* script);
    void SetScriptAsActive(Script* script) { activeScript = script; }
    Script* GetActiveScript() const { return activeScript; }
    CriticalSection& GetScriptCallLock() { return callLock; }

    // The callback stays the caller's; null removes it.
    void SetOnDiskPathCallback(PathCallback* callback) { onDiskPathCallback = callback; }
    void SetRequirePath(const String& path) { requirePath = path; }
    const String& GetRequirePath() const { return requirePath; }

    size_t GetNumScripts();
    Script* GetScript(size_t index);

    // "Script NAME: MESSAGE" to the error handler.
    void ReportError(const Script* script, const char* message);
    void SetErrorHandler(const ErrorHandler& handler);

private:
    std::vector<Script*> scripts;
    CriticalSection listLock;
    CriticalSection callLock;
    Script* activeScript;
    PathCallback* onDiskPathCallback;
    String requirePath;
    ErrorHandler errorHandler;
    CriticalSection errorLock;
};

// Holds the manager's call lock for a scope.
class ScriptCallLock {
public:
    ScriptCallLock() : lock(ScriptManager::Instance()->GetScriptCallLock()) { lock.Lock(); }
    ~ScriptCallLock() { lock.Unlock(); }
    ScriptCallLock(const ScriptCallLock&) = delete;
    ScriptCallLock& operator=(const ScriptCallLock&) = delete;

private:
    CriticalSection& lock;
};
