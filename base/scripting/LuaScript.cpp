#include "base/scripting/LuaScript.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/core/StringUtil.h"
#include "base/core/VortaneAutoRegister.h"
#include "base/files/FileBuffer.h"
#include "base/files/StdFile.h"

VORTANE_AUTO_REGISTER(Script, LuaScript)

// One protected operation: a C body (holding no C++ objects across Lua calls)
// and plain pointers to the caller-owned values it reads or fills.
struct LuaScript::Operation {
    enum Kind { INTS, FLOATS, TEXTS, STRINGS, BOOLS, MAP_INTS, MAP_FLOATS, MAP_TEXTS, MAP_BOOLS };
    int (*body)(lua_State* L, Operation* op);
    int kind;
    void* target;
    const void* source;
    const char* text;
    const char* key;
    int flag;
};

LuaScript::AllocationFunction LuaScript::allocationFunction = nullptr;

namespace {

using Operation = LuaScript::Operation;

// The C function every protected operation runs in: argument 1 is the
// operation, the values it works on follow.
int Trampoline(lua_State* L) {
    Operation* op = static_cast<Operation*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    return op->body(L, op);
}

// print converts its arguments with tostring as usual and writes nowhere.
int SilentPrint(lua_State* L) {
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_tostring(L, -1) == nullptr) return luaL_error(L, "'tostring' must return a string to 'print'");
        lua_pop(L, 1);
    }
    return 0;
}

int LuaPanic(lua_State* L) {
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object is not a string)";
    ScriptManager::Instance()->ReportError(nullptr, message);
    return 0;  // Lua ends the program
}

// The C function behind every native. It holds no C++ objects: a failed Lua
// operation inside the proxy is raised here, after the proxy's frames ended.
int LuaProxyFunction(lua_State* L) {
    LuaScript::FunctionInfo* info = static_cast<LuaScript::FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    LuaScript* script = static_cast<LuaScript*>(info->script);
    const int n = lua_gettop(L);
    const bool outer = script->nativeFailed;
    const size_t texts = script->nativeTexts.size();
    const unsigned results = script->resultsSet;
    script->nativeFailed = false;
    info->proxy(info->script, L, n, info->function);
    const bool failed = script->nativeFailed;
    script->nativeFailed = outer;
    script->ReleaseNativeTexts(texts);
    if (failed) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, script->errorRef);
        return lua_error(L);
    }
    // Without a result the top of the stack is an argument (or below the
    // call): a void native must hand Lua nil, not that value.
    if (script->resultsSet == results) lua_pushnil(L);
    return 1;
}

int LoadModule(LuaScript* script, lua_State* L);

// require's searcher: modules through the program's file system.
int PackageLoader(lua_State* L) {
    LuaScript* script = static_cast<LuaScript*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (LoadModule(script, L) != 0) return lua_error(L);
    return 1;
}

void LuaErrorNative(const char*) {}
void LuaWarningNative(const char*) {}
void LuaLogNative(const char*) {}
void LuaAssertNative(bool, const char*) {}

// ---- bodies of protected operations ----

struct SetUpResult {
    int trampolineRef;
    int errorRef;
    void* script;
};

int SetUpBody(lua_State* L) {
    SetUpResult* result = static_cast<SetUpResult*>(lua_touserdata(L, 1));
    luaL_openlibs(L);
    lua_pushcfunction(L, &SilentPrint);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, &Trampoline);
    result->trampolineRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushboolean(L, 0);
    result->errorRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // package.loaders[2], the Lua-file searcher, reads through the file system.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_pushlightuserdata(L, result->script);
    lua_pushcclosure(L, &PackageLoader, 1);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
    return 0;
}

// lua_getglobal, keeping the interned name in the registry slot op->target
// names (made on first use) for later calls' unprotected raw lookup.
int GetGlobalBody(lua_State* L, Operation* op) {
    lua_checkstack(L, 24);  // room for the caller's arguments
    lua_pushstring(L, op->text);
    lua_pushvalue(L, -1);
    int& ref = *static_cast<int*>(op->target);
    if (ref == LUA_NOREF) {
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_rawseti(L, LUA_REGISTRYINDEX, ref);
    }
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Spots of the names cache; any mix of bits will do.
unsigned NameSlot(const char* name, size_t length) {
    unsigned h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h;
}

int PushStringBody(lua_State* L, Operation* op) {
    lua_pushstring(L, op->text);
    return 1;
}

// Values MakeRoom makes room for at least.
constexpr int kRoomStep = 24;

// Grows the stack for op->flag more values above the caller's top (the
// caller's trampoline and operation take the two slots below this frame).
int MakeRoomBody(lua_State* L, Operation* op) {
    if (lua_checkstack(L, op->flag + 2) == 0) return luaL_error(L, "stack overflow (%d more values)", op->flag);
    return 0;
}

// Whether the global named op->text is a function; a raising __index of
// the globals (a "strict" script) answers no.
int IsFunctionBody(lua_State* L) {
    Operation* op = static_cast<Operation*>(lua_touserdata(L, 1));
    lua_getfield(L, LUA_GLOBALSINDEX, op->text);
    *static_cast<bool*>(op->target) = lua_isfunction(L, -1) != 0;
    return 0;
}

// A script's number as an int: truncated toward zero as the interpreter's own
// conversion, NaN as 0, numbers beyond the int range as its nearest end.
int NumberToInt(lua_Number number) {
    if (std::isnan(number)) return 0;
    if (number >= lua_Number(INT_MAX)) return INT_MAX;
    if (number <= lua_Number(INT_MIN)) return INT_MIN;
    return int(number);
}

template <class T>
const T& Source(Operation* op) {
    return *static_cast<const T*>(op->source);
}

int PushTableBody(lua_State* L, Operation* op) {
    switch (op->kind) {
        case Operation::INTS: {
            const auto& v = Source<std::vector<int>>(op);
            lua_createtable(L, int(v.size()), 0);
            for (size_t i = 0; i < v.size(); ++i) {
                lua_pushinteger(L, v[i]);
                lua_rawseti(L, -2, int(i + 1));
            }
            break;
        }
        case Operation::FLOATS: {
            const auto& v = Source<std::vector<float>>(op);
            lua_createtable(L, int(v.size()), 0);
            for (size_t i = 0; i < v.size(); ++i) {
                lua_pushnumber(L, v[i]);
                lua_rawseti(L, -2, int(i + 1));
            }
            break;
        }
        case Operation::TEXTS: {
            const auto& v = Source<std::vector<const char*>>(op);
            lua_createtable(L, int(v.size()), 0);
            for (size_t i = 0; i < v.size(); ++i) {
                lua_pushstring(L, v[i]);
                lua_rawseti(L, -2, int(i + 1));
            }
            break;
        }
        case Operation::STRINGS: {
            const auto& v = Source<std::vector<String>>(op);
            lua_createtable(L, int(v.size()), 0);
            for (size_t i = 0; i < v.size(); ++i) {
                lua_pushstring(L, v[i].c_str());
                lua_rawseti(L, -2, int(i + 1));
            }
            break;
        }
        case Operation::BOOLS: {
            const auto& v = Source<std::vector<bool>>(op);
            lua_createtable(L, int(v.size()), 0);
            for (size_t i = 0; i < v.size(); ++i) {
                lua_pushboolean(L, v[i] ? 1 : 0);
                lua_rawseti(L, -2, int(i + 1));
            }
            break;
        }
        case Operation::MAP_INTS: {
            const auto& m = Source<std::map<const char*, int>>(op);
            lua_createtable(L, 0, int(m.size()));
            for (const auto& [k, v] : m) {
                if (k == nullptr) continue;
                lua_pushinteger(L, v);
                lua_setfield(L, -2, k);
            }
            break;
        }
        case Operation::MAP_FLOATS: {
            const auto& m = Source<std::map<const char*, float>>(op);
            lua_createtable(L, 0, int(m.size()));
            for (const auto& [k, v] : m) {
                if (k == nullptr) continue;
                lua_pushnumber(L, v);
                lua_setfield(L, -2, k);
            }
            break;
        }
        case Operation::MAP_TEXTS: {
            const auto& m = Source<std::map<const char*, const char*>>(op);
            lua_createtable(L, 0, int(m.size()));
            for (const auto& [k, v] : m) {
                if (k == nullptr) continue;
                lua_pushstring(L, v);
                lua_setfield(L, -2, k);
            }
            break;
        }
        case Operation::MAP_BOOLS: {
            const auto& m = Source<std::map<const char*, bool>>(op);
            lua_createtable(L, 0, int(m.size()));
            for (const auto& [k, v] : m) {
                if (k == nullptr) continue;
                lua_pushboolean(L, v ? 1 : 0);
                lua_setfield(L, -2, k);
            }
            break;
        }
        default: lua_pushnil(L); break;
    }
    return 1;
}

// Text of the value on top (null for one that is neither a string nor a
// number); a converted number is kept in the anchor table at index 2 so the
// pointer stays valid while the anchor lives.
const char* AnchoredText(lua_State* L, int* anchored) {
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
    lua_pushvalue(L, -1);
    const char* text = lua_tostring(L, -1);
    lua_rawseti(L, 2, ++*anchored);
    return text;
}

// Argument 1: the table. Fills the target container and returns an anchor
// table that keeps every handed-out text alive.
int ReadTableBody(lua_State* L, Operation* op) {
    lua_newtable(L);
    int anchored = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        switch (op->kind) {
            case Operation::INTS:
                static_cast<std::vector<int>*>(op->target)->push_back(NumberToInt(lua_tonumber(L, -1)));
                break;
            case Operation::FLOATS:
                static_cast<std::vector<float>*>(op->target)->push_back(float(lua_tonumber(L, -1)));
                break;
            case Operation::BOOLS:
                static_cast<std::vector<bool>*>(op->target)->push_back(lua_toboolean(L, -1) != 0);
                break;
            case Operation::TEXTS: {
                const char* text = AnchoredText(L, &anchored);
                static_cast<std::vector<const char*>*>(op->target)->push_back(text);
                break;
            }
            case Operation::STRINGS: {
                const char* text = AnchoredText(L, &anchored);
                static_cast<std::vector<String>*>(op->target)->emplace_back(text);
                break;
            }
            default: {
                // Map keys must be strings; converting any other key in place
                // would break the traversal. The key is anchored like the
                // texts: the table that holds it is popped on return.
                if (lua_type(L, -2) != LUA_TSTRING) break;
                lua_pushvalue(L, -2);
                const char* key = lua_tostring(L, -1);
                lua_rawseti(L, 2, ++anchored);
                if (op->kind == Operation::MAP_INTS)
                    (*static_cast<std::map<const char*, int>*>(op->target))[key] = NumberToInt(lua_tonumber(L, -1));
                else if (op->kind == Operation::MAP_FLOATS)
                    (*static_cast<std::map<const char*, float>*>(op->target))[key] = float(lua_tonumber(L, -1));
                else if (op->kind == Operation::MAP_BOOLS)
                    (*static_cast<std::map<const char*, bool>*>(op->target))[key] = lua_toboolean(L, -1) != 0;
                else if (op->kind == Operation::MAP_TEXTS) {
                    const char* text = AnchoredText(L, &anchored);
                    (*static_cast<std::map<const char*, const char*>*>(op->target))[key] = text;
                }
                break;
            }
        }
        lua_pop(L, 1);
    }
    return 1;
}

int SetPathBody(lua_State* L, Operation* op) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) return 0;
    lua_pushstring(L, op->text);
    lua_setfield(L, -2, "path");
    return 0;
}

int AddNativeBody(lua_State* L, Operation* op) {
    lua_pushlightuserdata(L, op->target);
    lua_pushcclosure(L, &LuaProxyFunction, 1);
    lua_setglobal(L, op->text);
    return 0;
}

// Argument 1 (when not global): the table to start from.
int ExportBody(lua_State* L, Operation* op) {
    if (op->flag != 0) lua_pushvalue(L, LUA_GLOBALSINDEX);
    else lua_pushvalue(L, 1);
    const char* path = op->text;
    for (;;) {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? size_t(dot - path) : std::strlen(path);
        lua_pushlstring(L, path, length);
        lua_gettable(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushlstring(L, path, length);
            lua_newtable(L);
            lua_settable(L, -3);
            lua_pushlstring(L, path, length);
            lua_gettable(L, -2);
        }
        lua_remove(L, -2);
        if (dot == nullptr) break;
        path = dot + 1;
    }
    const ScriptParameter* value = static_cast<const ScriptParameter*>(op->source);
    switch (value->type) {
        case ScriptParameter::TYPE_INT: lua_pushnumber(L, value->value.i); break;
        case ScriptParameter::TYPE_FLOAT: lua_pushnumber(L, value->value.f); break;
        case ScriptParameter::TYPE_BOOL: lua_pushboolean(L, value->value.b ? 1 : 0); break;
        case ScriptParameter::TYPE_STRING: lua_pushstring(L, value->value.text); break;
        default: return 0;
    }
    lua_setfield(L, -2, op->key);
    return 0;
}

// Module name (argument 1) with "." as "/" and the text of package.path.
int ModuleQueryBody(lua_State* L, Operation*) {
    const char* module = lua_tostring(L, 1);
    lua_pushstring(L, module != nullptr ? module : "");
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "path");
    else lua_pushnil(L);
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, "");
    }
    return 2;
}

// C++ part of PackageLoader: its objects are gone before a Lua error is raised.
// 0 with the result on top, or nonzero with an error message on top.
int LoadModule(LuaScript* script, lua_State* L) {
    Operation query{&ModuleQueryBody, 0, nullptr, nullptr, nullptr, nullptr, 0};
    lua_pushvalue(L, 1);
    if (!script->RunProtected(L, query, 1, 2)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, script->errorRef);
        return 1;
    }
    const int pathIndex = lua_gettop(L);
    String module;
    module.CopyFrom(lua_tostring(L, -2));
    module.Replace(String("."), String("/"), 0, true);
    std::vector<String> templates;
    StringUtil::Tokenize(String(lua_tostring(L, -1)), String(";"), templates);
    for (const String& pattern : templates) {
        String candidate = pattern;
        candidate.Replace(String("?"), module, 0, false);
        StdFile file(candidate.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
        if (!file.IsValid() || file.Length() == 0) continue;
        // The length comes from the file: a module the heap cannot hold is
        // not loaded (the require fails as for a missing one).
        u8* text = AllocFileBuffer(file.Length());
        if (text == nullptr) continue;
        const u32 got = file.Read(text, file.Length());
        file.Close();
        const String chunkName = String("@") + candidate;
        const int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(text), got, chunkName.c_str());
        FreeFileBuffer(text);
        if (status != 0) script->ReportError(L);
        return 0;
    }
    lua_pushvalue(L, pathIndex);
    return 0;
}

}  // namespace

// ---- LuaScript ----

LuaScript::LuaScript()
    : nativeFailed(false), errorRef(LUA_NOREF), resultsSet(0), state(nullptr), parameterCount(0),
      hostRoomTop(0), trampolineRef(LUA_NOREF) {
    SetUp();
}

LuaScript::LuaScript(const LuaScript& other)
    : Script(other), nativeFailed(false), errorRef(LUA_NOREF), resultsSet(0), state(nullptr), parameterCount(0),
      hostRoomTop(0), searchPath(other.searchPath), trampolineRef(LUA_NOREF) {
    SetUp();
}

LuaScript::~LuaScript() {
    if (state != nullptr) lua_close(state);
    for (FunctionInfo* info : natives) delete info;
}

void LuaScript::SetUp() {
    for (int& ref : nameRefs) ref = LUA_NOREF;
    state = lua_newstate(allocationFunction != nullptr ? allocationFunction : &LuaScript::LuaAlloc, nullptr);
    if (state == nullptr) return;
    lua_atpanic(state, &LuaPanic);
    SetUpResult result{LUA_NOREF, LUA_NOREF, this};
    if (lua_cpcall(state, &SetUpBody, &result) != 0) {
        ReportError(state);
        lua_pop(state, 1);
    }
    trampolineRef = result.trampolineRef;
    errorRef = result.errorRef;
    AddNativeFunction("LuaError", &LuaErrorNative);
    AddNativeFunction("LuaWarning", &LuaWarningNative);
    AddNativeFunction("LuaLog", &LuaLogNative);
    AddNativeFunction("LuaAssert", &LuaAssertNative);
}

LuaScript::AllocationFunction LuaScript::SetAllocationCallback(AllocationFunction function) {
    AllocationFunction previous = allocationFunction;
    allocationFunction = function;
    return previous;
}

void* LuaScript::LuaAlloc(void*, void* block, unsigned long oldSize, unsigned long newSize) {
    if (newSize == 0) {
        delete[] static_cast<char*>(block);
        return nullptr;
    }
    if (block != nullptr && oldSize >= newSize) return block;  // blocks never shrink
    char* fresh = new (std::nothrow) char[newSize];
    if (fresh == nullptr) return nullptr;  // Lua raises its memory error; the old block stays
    if (block != nullptr) {
        std::memcpy(fresh, block, oldSize);
        delete[] static_cast<char*>(block);
    }
    return fresh;
}

void LuaScript::ReportError(lua_State* L) {
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object is not a string)";
    ScriptManager::Instance()->ReportError(this, message);
}

bool LuaScript::RunProtected(lua_State* L, Operation& op, int arguments, int results) {
    if (L == nullptr || trampolineRef == LUA_NOREF) return false;
    const int base = lua_gettop(L) - arguments;
    lua_rawgeti(L, LUA_REGISTRYINDEX, trampolineRef);
    lua_pushlightuserdata(L, &op);
    for (int i = 1; i <= arguments; ++i) lua_pushvalue(L, base + i);
    if (lua_pcall(L, arguments + 1, results, 0) == 0) return true;
    ReportError(L);
    // Kept for LuaProxyFunction, which raises it once the native has returned.
    lua_rawseti(L, LUA_REGISTRYINDEX, errorRef);
    nativeFailed = true;
    for (int i = 0; i < results; ++i) lua_pushnil(L);
    return false;
}

bool LuaScript::Load(const unsigned char* text, unsigned int length) {
    if (state == nullptr || text == nullptr) return true;
    const int top = lua_gettop(state);
    const String chunkName = fileName.Length() > 0 ? String("@") + fileName : String("=") + name;
    const char* source = reinterpret_cast<const char*>(text);
    // The text ends at its NUL, and never beyond length.
    if (luaL_loadbuffer(state, source, strnlen(source, length), chunkName.c_str()) != 0 ||
        lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        ReportError(state);
    }
    lua_settop(state, top);
    return true;
}

bool LuaScript::DoAddNativeFunction(const char* nativeName, NativeProxy proxy, void* function) {
    if (state == nullptr || nativeName == nullptr) return false;
    FunctionInfo* info = new FunctionInfo{this, proxy, function, state};
    natives.push_back(info);
    Operation op{&AddNativeBody, 0, info, nullptr, nativeName, nullptr, 0};
    return RunProtected(state, op, 0, 0);
}

bool LuaScript::TryRawGlobal(const char* function, size_t length, int ref) {
    // Only from the host, with few values on the stack: the stack's smallest
    // size then leaves room for the name and every argument without growing
    // it (growing may raise).
    lua_Debug frame;
    if (ref == LUA_NOREF || lua_gettop(state) > kRawLookupMaxTop || lua_getstack(state, 0, &frame) != 0) {
        return false;
    }
    // None of these allocates or runs a metamethod, so none can raise.
    lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
    size_t cachedLength = 0;
    const char* cached = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &cachedLength) : nullptr;
    if (cached != nullptr && cachedLength == length && std::memcmp(cached, function, length) == 0) {
        lua_rawget(state, LUA_GLOBALSINDEX);
        // A nil global may come from __index: only the full lookup says.
        if (!lua_isnil(state, -1)) return true;
    }
    lua_pop(state, 1);
    return false;
}

// A script whose state could not be made fails every call and leaves the
// caller's values as they were.
bool LuaScript::PreCallFunc(const char* function) {
    parameterCount = 0;
    if (state == nullptr) return false;
    savedTops.push_back(lua_gettop(state));
    const char* name = function != nullptr ? function : "";
    const size_t length = std::strlen(name);
    int& ref = nameRefs[NameSlot(name, length) % kNameSlots];
    if (TryRawGlobal(name, length, ref)) return true;
    Operation op{&GetGlobalBody, 0, &ref, nullptr, name, nullptr, 0};
    RunProtected(state, op, 0, 1);
    return true;
}

bool LuaScript::CallFunc(bool withResult) {
    if (state == nullptr) return false;
    if (lua_pcall(state, parameterCount, withResult ? 1 : 0, 0) == 0) return true;
    ReportError(state);  // the message stays on top until PostCallFunc
    return false;
}

bool LuaScript::PostCallFunc() {
    if (state == nullptr) return false;
    lua_settop(state, SavedTop());
    if (!savedTops.empty()) savedTops.pop_back();
    return true;
}

bool LuaScript::MakeRoom(int slots) {
    if (state == nullptr) return false;
    lua_Debug frame;
    const bool host = lua_getstack(state, 0, &frame) == 0;
    const int top = lua_gettop(state);
    if (host && top + slots <= hostRoomTop) return true;
    // Growing allocates, and a failed allocation raises: grow inside a
    // protected step, then claim the room for this frame (which then finds it
    // there and allocates nothing), so that no collection shrinks it again.
    // Room for a few calls' arguments at once keeps the step rare.
    const int room = slots > kRoomStep ? slots : kRoomStep;
    Operation op{&MakeRoomBody, 0, nullptr, nullptr, nullptr, nullptr, room};
    if (!RunProtected(state, op, 0, 0) || lua_checkstack(state, room) == 0) return false;
    // The host frame keeps its claim for the state's life; a native's frame
    // ends with the native.
    if (host) hostRoomTop = top + room;
    return true;
}

// A value that finds no room on the stack is left out and not counted (the
// interpreter holds at most some 8,000 values per call); a script without a
// state counts what it is given, and its call fails.
int LuaScript::PushParameter(int value) {
    if (state != nullptr) {
        if (!MakeRoom(1)) return parameterCount;
        lua_pushnumber(state, value);
    }
    return parameterCount++;
}

int LuaScript::PushParameter(float value) {
    if (state != nullptr) {
        if (!MakeRoom(1)) return parameterCount;
        lua_pushnumber(state, value);
    }
    return parameterCount++;
}

int LuaScript::PushParameter(bool value) {
    if (state != nullptr) {
        if (!MakeRoom(1)) return parameterCount;
        lua_pushboolean(state, value ? 1 : 0);
    }
    return parameterCount++;
}

int LuaScript::PushParameter(const char* value) {
    if (state != nullptr && !MakeRoom(1)) return parameterCount;
    Operation op{&PushStringBody, 0, nullptr, nullptr, value, nullptr, 0};
    RunProtected(state, op, 0, 1);
    return parameterCount++;
}

bool LuaScript::PushTable(Operation& op) {
    if (state != nullptr && !MakeRoom(1)) return false;
    op.body = &PushTableBody;
    RunProtected(state, op, 0, 1);
    return true;
}

int LuaScript::PushParameter(const std::vector<const char*>& value) {
    Operation op{nullptr, Operation::TEXTS, nullptr, &value, nullptr, nullptr, 0};
    return PushTable(op) ? parameterCount++ : parameterCount;
}

int LuaScript::PushParameter(const std::vector<String>& value) {
    Operation op{nullptr, Operation::STRINGS, nullptr, &value, nullptr, nullptr, 0};
    return PushTable(op) ? parameterCount++ : parameterCount;
}

int LuaScript::PushParameter(const std::vector<int>& value) {
    Operation op{nullptr, Operation::INTS, nullptr, &value, nullptr, nullptr, 0};
    return PushTable(op) ? parameterCount++ : parameterCount;
}

int LuaScript::PushParameter(const std::vector<float>& value) {
    Operation op{nullptr, Operation::FLOATS, nullptr, &value, nullptr, nullptr, 0};
    return PushTable(op) ? parameterCount++ : parameterCount;
}

bool LuaScript::HasFunction(const char* function) {
    if (state == nullptr || function == nullptr || !MakeRoom(2)) return false;
    bool found = false;
    Operation op{nullptr, 0, &found, nullptr, function, nullptr, 0};
    // Quiet: an error of the lookup only means the script has no such function.
    if (lua_cpcall(state, &IsFunctionBody, &op) != 0) {
        lua_pop(state, 1);
        return false;
    }
    return found;
}

// ---- results ----

bool LuaScript::PopReturnValue(void*) { return false; }

bool LuaScript::PopReturnValue(int* value) {
    if (state == nullptr) return false;
    *value = NumberToInt(lua_tonumber(state, -1));
    lua_settop(state, SavedTop());
    return true;
}

bool LuaScript::PopReturnValue(float* value) {
    if (state == nullptr) return false;
    *value = float(lua_tonumber(state, -1));
    lua_settop(state, SavedTop());
    return true;
}

bool LuaScript::PopReturnValue(String* value) {
    if (state == nullptr) return false;
    bool assigned = true;
    switch (lua_type(state, -1)) {
        case LUA_TNIL:
        case LUA_TNONE: assigned = false; break;
        case LUA_TSTRING: value->CopyFrom(lua_tostring(state, -1)); break;
        case LUA_TNUMBER: {
            // The interpreter's own number format, without converting in place.
            char text[64];
            std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(state, -1));
            value->CopyFrom(text);
            break;
        }
        default: value->CopyFrom(""); break;
    }
    lua_settop(state, SavedTop());
    return assigned;
}

bool LuaScript::PopReturnValue(bool* value) {
    if (state == nullptr) return false;
    *value = lua_toboolean(state, -1) != 0;
    return true;
}

bool LuaScript::PopReturnValue(std::vector<int>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::vector<float>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::vector<const char*>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::vector<String>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::vector<bool>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::map<const char*, int>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::map<const char*, float>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::map<const char*, const char*>* value) { return GetParameter(state, 0, *value); }
bool LuaScript::PopReturnValue(std::map<const char*, bool>* value) { return GetParameter(state, 0, *value); }

// ---- native arguments ----

namespace {

// Arguments the script left out read as nil.
bool HasArgument(lua_State* L, int index) { return index >= 0 && index < lua_gettop(L); }

}  // namespace

bool LuaScript::GetParameter(void* s, int index, int& value) {
    lua_State* L = static_cast<lua_State*>(s);
    value = HasArgument(L, index) ? NumberToInt(lua_tonumber(L, index + 1)) : 0;
    return true;
}

bool LuaScript::GetParameter(void* s, int index, float& value) {
    lua_State* L = static_cast<lua_State*>(s);
    value = HasArgument(L, index) ? float(lua_tonumber(L, index + 1)) : 0.0f;
    return true;
}

// Null for a missing argument and for a value that is neither a string nor
// a number: natives that take a text check it.
bool LuaScript::GetParameter(void* s, int index, const char*& value) {
    lua_State* L = static_cast<lua_State*>(s);
    value = nullptr;
    if (!HasArgument(L, index)) return true;
    const int type = lua_type(L, index + 1);
    if (type == LUA_TSTRING) {
        value = lua_tostring(L, index + 1);
    } else if (type == LUA_TNUMBER) {
        // Formatted as the interpreter would, without touching its stack (the
        // positions of later arguments and the table on top stay).
        char text[64];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index + 1));
        std::unique_ptr<char[]> copy(new char[std::strlen(text) + 1]);
        std::memcpy(copy.get(), text, std::strlen(text) + 1);
        value = copy.get();
        nativeTexts.push_back(std::move(copy));
    }
    return true;
}

bool LuaScript::GetParameter(void* s, int index, bool& value) {
    lua_State* L = static_cast<lua_State*>(s);
    value = HasArgument(L, index) && lua_toboolean(L, index + 1) != 0;
    return true;
}

// The table on top is read into op's target and popped; the anchor that
// keeps handed-out texts alive takes its place.
bool LuaScript::ReadTable(lua_State* L, Operation& op) {
    if (L == nullptr) return false;  // a script without a state has no result
    if (!lua_istable(L, -1)) return true;
    op.body = &ReadTableBody;
    const bool ok = RunProtected(L, op, 1, 1);
    lua_remove(L, -2);
    return ok;
}

bool LuaScript::GetParameter(void* s, int, std::vector<int>& value) {
    Operation op{nullptr, Operation::INTS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::vector<float>& value) {
    Operation op{nullptr, Operation::FLOATS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::vector<const char*>& value) {
    Operation op{nullptr, Operation::TEXTS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::vector<String>& value) {
    lua_State* L = static_cast<lua_State*>(s);
    while (lua_gettop(L) > 0 && lua_isnil(L, -1)) lua_pop(L, 1);
    value.clear();
    Operation op{nullptr, Operation::STRINGS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(L, op);
}

bool LuaScript::GetParameter(void* s, int, std::vector<bool>& value) {
    Operation op{nullptr, Operation::BOOLS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::map<const char*, int>& value) {
    Operation op{nullptr, Operation::MAP_INTS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::map<const char*, float>& value) {
    Operation op{nullptr, Operation::MAP_FLOATS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::map<const char*, const char*>& value) {
    Operation op{nullptr, Operation::MAP_TEXTS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

bool LuaScript::GetParameter(void* s, int, std::map<const char*, bool>& value) {
    Operation op{nullptr, Operation::MAP_BOOLS, &value, nullptr, nullptr, nullptr, 0};
    return ReadTable(static_cast<lua_State*>(s), op);
}

// ---- native results ----

bool LuaScript::SetReturnValue(void* s, int value) {
    ++resultsSet;
    lua_pushinteger(static_cast<lua_State*>(s), value);
    return true;
}

bool LuaScript::SetReturnValue(void* s, float value) {
    ++resultsSet;
    lua_pushnumber(static_cast<lua_State*>(s), value);
    return true;
}

bool LuaScript::SetReturnValue(void* s, const char* value) {
    ++resultsSet;
    Operation op{&PushStringBody, 0, nullptr, nullptr, value, nullptr, 0};
    RunProtected(static_cast<lua_State*>(s), op, 0, 1);
    return true;
}

bool LuaScript::SetReturnValue(void* s, bool value) {
    ++resultsSet;
    lua_pushboolean(static_cast<lua_State*>(s), value ? 1 : 0);
    return true;
}

namespace {

template <class T>
bool PushResultTable(LuaScript* script, void* s, const T& value, int kind) {
    ++script->resultsSet;
    Operation op{&PushTableBody, kind, nullptr, &value, nullptr, nullptr, 0};
    script->RunProtected(static_cast<lua_State*>(s), op, 0, 1);
    return true;
}

}  // namespace

bool LuaScript::SetReturnValue(void* s, const std::vector<int>& v) { return PushResultTable(this, s, v, Operation::INTS); }
bool LuaScript::SetReturnValue(void* s, const std::vector<float>& v) { return PushResultTable(this, s, v, Operation::FLOATS); }
bool LuaScript::SetReturnValue(void* s, const std::vector<const char*>& v) { return PushResultTable(this, s, v, Operation::TEXTS); }
bool LuaScript::SetReturnValue(void* s, const std::vector<String>& v) { return PushResultTable(this, s, v, Operation::STRINGS); }
bool LuaScript::SetReturnValue(void* s, const std::vector<bool>& v) { return PushResultTable(this, s, v, Operation::BOOLS); }
bool LuaScript::SetReturnValue(void* s, const std::map<const char*, int>& v) { return PushResultTable(this, s, v, Operation::MAP_INTS); }
bool LuaScript::SetReturnValue(void* s, const std::map<const char*, float>& v) { return PushResultTable(this, s, v, Operation::MAP_FLOATS); }
bool LuaScript::SetReturnValue(void* s, const std::map<const char*, const char*>& v) { return PushResultTable(this, s, v, Operation::MAP_TEXTS); }
bool LuaScript::SetReturnValue(void* s, const std::map<const char*, bool>& v) { return PushResultTable(this, s, v, Operation::MAP_BOOLS); }

// ---- module path and exported tables ----

void LuaScript::SetRequireSearchPath(const String& path) {
    ScriptCallLock lock;
    Operation op{&SetPathBody, 0, nullptr, nullptr, path.c_str(), nullptr, 0};
    RunProtected(state, op, 0, 0);
}

void LuaScript::ExportTable(const char* path, const char* key, ScriptParameter* value, bool global) {
    if (path == nullptr || key == nullptr || value == nullptr) return;
    ScriptCallLock lock;
    Operation op{&ExportBody, 0, nullptr, value, path, key, global ? 1 : 0};
    if (global) {
        RunProtected(state, op, 0, 0);
    } else {
        RunProtected(state, op, 1, 0);
    }
}
