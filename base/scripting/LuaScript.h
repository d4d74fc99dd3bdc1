#pragma once
// Script over one Lua 5.1 interpreter state: standard libraries, modules read
// through the program's file system, silenced print, typed parameters and
// results mapped onto the Lua stack, constant tables exported into the script.
//
// Lua is a C library and raises errors with longjmp, which would skip the
// destructors of C++ objects in the frames it unwinds. So every Lua operation
// that can raise (allocation, metamethods, conversions) made from a frame
// holding C++ objects runs in protected mode through a small C trampoline;
// a failure inside a native is remembered and raised only once the native's
// C++ frames have returned (LuaProxyFunction).
#include <memory>
#include <vector>

#include "base/scripting/Script.h"

struct lua_State;

class LuaScript : public Script {
public:
    using AllocationFunction = void* (*)(void* userData, void* block, unsigned long oldSize, unsigned long newSize);

    struct FunctionInfo {
        Script* script;
        NativeProxy proxy;
        void* function;
        lua_State* state;
    };

    LuaScript();
    // A copy gets an interpreter state of its own (nothing of the original's
    // globals is shared).
    LuaScript(const LuaScript& other);
    ~LuaScript() override;

    // For states created afterwards; returns the previous one.
    static AllocationFunction SetAllocationCallback(AllocationFunction function);
    static void* LuaAlloc(void* userData, void* block, unsigned long oldSize, unsigned long newSize);

    // Compiles and runs the text; always true. Errors are reported through
    // the manager's error path with the script's name and line.
    bool Load(const unsigned char* text, unsigned int length) override;
    bool DoAddNativeFunction(const char* name, NativeProxy proxy, void* function) override;
    bool PreCallFunc(const char* function) override;
    bool CallFunc(bool withResult) override;
    bool PostCallFunc() override;

    int PushParameter(int value) override;
    int PushParameter(float value) override;
    int PushParameter(bool value) override;
    int PushParameter(const char* value) override;
    int PushParameter(const std::vector<const char*>& value) override;
    int PushParameter(const std::vector<String>& value) override;
    int PushParameter(const std::vector<int>& value) override;
    int PushParameter(const std::vector<float>& value) override;

    bool PopReturnValue(void* value) override;
    bool PopReturnValue(int* value) override;
    bool PopReturnValue(float* value) override;
    bool PopReturnValue(String* value) override;
    bool PopReturnValue(bool* value) override;
    bool PopReturnValue(std::vector<int>* value) override;
    bool PopReturnValue(std::vector<float>* value) override;
    bool PopReturnValue(std::vector<const char*>* value) override;
    bool PopReturnValue(std::vector<String>* value) override;
    bool PopReturnValue(std::vector<bool>* value) override;
    bool PopReturnValue(std::map<const char*, int>* value) override;
    bool PopReturnValue(std::map<const char*, float>* value) override;
    bool PopReturnValue(std::map<const char*, const char*>* value) override;
    bool PopReturnValue(std::map<const char*, bool>* value) override;

    bool GetParameter(void* state, int index, int& value) override;
    bool GetParameter(void* state, int index, float& value) override;
    bool GetParameter(void* state, int index, const char*& value) override;
    bool GetParameter(void* state, int index, bool& value) override;
    bool GetParameter(void* state, int index, std::vector<int>& value) override;
    bool GetParameter(void* state, int index, std::vector<float>& value) override;
    bool GetParameter(void* state, int index, std::vector<const char*>& value) override;
    bool GetParameter(void* state, int index, std::vector<String>& value) override;
    bool GetParameter(void* state, int index, std::vector<bool>& value) override;
    bool GetParameter(void* state, int index, std::map<const char*, int>& value) override;
    bool GetParameter(void* state, int index, std::map<const char*, float>& value) override;
    bool GetParameter(void* state, int index, std::map<const char*, const char*>& value) override;
    bool GetParameter(void* state, int index, std::map<const char*, bool>& value) override;

    bool SetReturnValue(void* state, int value) override;
    bool SetReturnValue(void* state, float value) override;
    bool SetReturnValue(void* state, const char* value) override;
    bool SetReturnValue(void* state, bool value) override;
    bool SetReturnValue(void* state, const std::vector<int>& value) override;
    bool SetReturnValue(void* state, const std::vector<float>& value) override;
    bool SetReturnValue(void* state, const std::vector<const char*>& value) override;
    bool SetReturnValue(void* state, const std::vector<String>& value) override;
    bool SetReturnValue(void* state, const std::vector<bool>& value) override;
    bool SetReturnValue(void* state, const std::map<const char*, int>& value) override;
    bool SetReturnValue(void* state, const std::map<const char*, float>& value) override;
    bool SetReturnValue(void* state, const std::map<const char*, const char*>& value) override;
    bool SetReturnValue(void* state, const std::map<const char*, bool>& value) override;

    // Sets package.path (";"-separated templates, "?" for the module path).
    void SetRequireSearchPath(const String& path);
    // Sets key in the table named by the dotted path (created as needed),
    // looked up in the globals when global, else in the table on top of the
    // stack. Types 1 to 4 are set; others set nothing.
    void ExportTable(const char* path, const char* key, ScriptParameter* value, bool global);

    lua_State* GetState() const { return state; }
    // Whether the global of that name is a function, looked up in a protected
    // step: a lookup that raises (a script whose globals refuse unknown
    // names) answers false, and no error is reported.
    bool HasFunction(const char* function);

    // Internal: the operation protocol of the C trampolines (LuaScript.cpp).
    struct Operation;
    // Runs op in protected mode over the `arguments` values on top of the
    // stack (they stay); its results are left on top. False on a Lua error:
    // the message is reported (and, inside a native, raised afterwards).
    bool RunProtected(lua_State* L, Operation& op, int arguments, int results);
    // Reports the error message on top of the stack with the script's name.
    void ReportError(lua_State* L);
    bool nativeFailed;  // a protected operation of the current native failed
    int errorRef;       // registry slot of the last error message
    // Results the natives have set: LuaProxyFunction pushes nil for a native
    // that set none (Lua takes one result from every native).
    unsigned resultsSet;
    // Numbers read as text arguments are formatted into buffers that live
    // until the native returns (LuaProxyFunction releases them).
    std::vector<std::unique_ptr<char[]>> nativeTexts;
    void ReleaseNativeTexts(size_t keep) {
        if (nativeTexts.size() > keep) nativeTexts.resize(keep);
    }

private:
    void SetUp();
    // False (nothing pushed) when the stack has no room for it.
    bool PushTable(Operation& op);
    // Room for `slots` more values above the top, made without raising;
    // false (reported) when the stack cannot grow that far.
    bool MakeRoom(int slots);
    bool ReadTable(lua_State* L, Operation& op);

    // A call's function by a raw lookup of its interned name: true with the
    // function on top, false (stack unchanged) when only the protected
    // lookup can tell.
    bool TryRawGlobal(const char* function, size_t length, int ref);

    lua_State* state;
    // Registry slots of the names called lately, by a hash of the name (a
    // slot's name is checked before use): a call then looks its function up
    // without a protected step. Names only, so a changed global is seen.
    static constexpr int kNameSlots = 16;
    static constexpr int kRawLookupMaxTop = 8;
    int nameRefs[kNameSlots];
    // Stack heights recorded by PreCallFunc; a stack because a native may
    // call into its own script while the outer call is still open.
    std::vector<int> savedTops;
    int SavedTop() const { return savedTops.empty() ? 0 : savedTops.back(); }
    int parameterCount;
    // The host frame's stack holds values up to this height without growing
    // (claimed by MakeRoom; a claim is never given back).
    int hostRoomTop;
    String searchPath;
    std::vector<FunctionInfo*> natives;
    int trampolineRef;

    static AllocationFunction allocationFunction;
};
