/*
 * Creates scripts and keeps the list of them. LoadFile maps the path to a file on disk, picks the
 * script class by extension, names and optionally loads the script, then appends it. A script
 * being deleted takes itself off the list through RemoveScriptFromList, so Exit lets go of the
 * list lock before each delete. The error handler has a lock of its own.
 */
#include "base/scripting/ScriptManager.h"

#include <algorithm>
#include <cstdio>

#include "base/core/GenericFactory.h"
#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/Script.h"

namespace {

void WriteToStderr(const char* message) { std::fprintf(stderr, "%s\n", message); }

struct Guard {
    explicit Guard(CriticalSection& l) : lock(l) { lock.Lock(); }
    ~Guard() { lock.Unlock(); }
    CriticalSection& lock;
};

}  // namespace

ScriptManager::ScriptManager()
    : activeScript(nullptr), onDiskPathCallback(nullptr), requirePath(""), errorHandler(&WriteToStderr) {}

ScriptManager::~ScriptManager() { Exit(); }

void ScriptManager::Init() { scripts.reserve(10); }

void ScriptManager::Exit() {
    for (;;) {
        Script* script = nullptr;
        {
            // The lock ends with this block, because the script's removal from the list during the
            // delete takes it again.
            Guard guard(listLock);
            if (scripts.empty()) break;
            script = scripts.front();
        }
        delete script;  // removes itself from the list
        Guard guard(listLock);
        // If the pointer is still in front it is dropped here, or the next pass would delete the
        // same script twice. It is only compared, not followed.
        if (!scripts.empty() && scripts.front() == script) scripts.erase(scripts.begin());
    }
    activeScript = nullptr;
}

String ScriptManager::GetOnDiskFileName(const char* path) {
    if (onDiskPathCallback != nullptr && !onDiskPathCallback->IsEmpty()) {
        const String mapped = (*onDiskPathCallback)(String(path));
        if (FileSystem::Instance()->FileExists(mapped.c_str())) return mapped;
    }
    String unchanged;
    unchanged.CopyFrom(path);
    return unchanged;
}

Script* ScriptManager::LoadFile(const char* path, const char* name, bool load) {
    if (path == nullptr) return nullptr;
    // The list lock covers the list alone: making and loading the script takes
    // the call lock, and a script deleted under the call lock takes the list
    // lock, so holding both here would take them in the opposite order.
    const String diskPath = GetOnDiskFileName(path);
    if (!FileSystem::Instance()->FileExists(diskPath.c_str())) return nullptr;
    // The extension comes from the path asked for, not the mapped one: "Menu.LUA" mapped to
    // "cache/1.bin" still makes a LuaScript.
    String extension = PathUtil::GetExtension(String(path));
    extension.ToLower();
    const char* className = nullptr;
    if (extension.Compare(String("c")) == 0) className = "TccScript";
    else if (extension.Compare(String("nut")) == 0) className = "SquirrelScript";
    else if (extension.Compare(String("lua")) == 0) className = "LuaScript";
    if (className == nullptr) {
        ReportError(nullptr, String::Create("unknown script type of \"%s\"", path).c_str());
        return nullptr;
    }
    Script* script = GenericFactory<Script, String>::Instance()->Create(String(className), true);
    if (script == nullptr) {
        // The factory's fatal handler returned (tools and tests).
        ReportError(nullptr, String::Create("no script class %s for \"%s\"", className, path).c_str());
        return nullptr;
    }
    // Search path and name are set before the load, so that an error during it can carry the
    // script's name. Without a given name, "ui/Menu.lua" becomes "Menu".
    if (LuaScript* lua = dynamic_cast<LuaScript*>(script)) lua->SetRequireSearchPath(requirePath);
    if (name != nullptr) script->SetName(String(name));
    else script->SetName(PathUtil::StripExtension(PathUtil::GetFileName(String(path))));
    if (load) script->LoadFile(diskPath.c_str());
    Guard guard(listLock);
    scripts.push_back(script);
    return script;
}

void ScriptManager::RemoveScriptFromList(Script* script) {
    if (script == nullptr) return;
    Guard guard(listLock);
    auto it = std::find(scripts.begin(), scripts.end(), script);
    if (it != scripts.end()) scripts.erase(it);
    // With A, B and C listed and A active, removing A makes B active, while removing C leaves A
    // active.
    if (activeScript == script || activeScript == nullptr) activeScript = scripts.empty() ? nullptr : scripts.front();
}

size_t ScriptManager::GetNumScripts() {
    Guard guard(listLock);
    return scripts.size();
}

Script* ScriptManager::GetScript(size_t index) {
    Guard guard(listLock);
    // An index from an earlier count may be out of date: index 2 gives null once two scripts are
    // left.
    return index < scripts.size() ? scripts[index] : nullptr;
}

void ScriptManager::ReportError(const Script* script, const char* message) {
    const String text = String::Create("Script %s: %s", script != nullptr ? script->GetName().c_str() : "-",
                                       message != nullptr ? message : "");
    // Held during the call, so another thread cannot replace the handler while it runs.
    Guard guard(errorLock);
    if (!errorHandler.IsEmpty()) errorHandler(text.c_str());
}

void ScriptManager::SetErrorHandler(const ErrorHandler& handler) {
    Guard guard(errorLock);
    errorHandler = handler;
}
