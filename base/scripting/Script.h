#pragma once
// The language-neutral script interface. Scripts are made by the factory
// GenericFactory<Script, String> and loaded by ScriptManager; the game calls
// script functions by name (Call) and scripts call back into the game through
// natives (AddNativeFunction).
//
// Every call into a script and every native registration happens under the
// manager's call lock. Natives run inside it on the calling thread.
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/core/String.h"
#include "base/scripting/ScriptParameter.h"

class Script {
public:
    // (script, interpreter call context, argument count, native function)
    using NativeProxy = bool (*)(Script* script, void* state, int argumentCount, void* function);

    Script();
    // Also removes the script from the manager's list, and first lets the
    // layer that keeps per-script records (event listeners) drop them.
    virtual ~Script();
    Script(const Script& other);
    Script& operator=(const Script&) = delete;

    // Reads the whole file and passes it to Load; false (nothing changed)
    // when the file does not open.
    virtual bool LoadFile(const char* path);
    virtual bool Load(const unsigned char* text, unsigned int length) = 0;
    // LoadFile of the stored file name when loaded, else false.
    virtual bool ReLoad();
    virtual bool DoAddNativeFunction(const char* name, NativeProxy proxy, void* function) = 0;
    virtual bool PreCallFunc(const char* function) = 0;
    virtual bool CallFunc(bool withResult) = 0;
    virtual bool PostCallFunc() = 0;

    // Each returns the number of arguments pushed before it.
    virtual int PushParameter(int value) = 0;
    virtual int PushParameter(float value) = 0;
    virtual int PushParameter(bool value) = 0;
    virtual int PushParameter(const char* value) = 0;
    virtual int PushParameter(const std::vector<const char*>& value) = 0;
    virtual int PushParameter(const std::vector<String>& value) = 0;
    virtual int PushParameter(const std::vector<int>& value) = 0;
    virtual int PushParameter(const std::vector<float>& value) = 0;

    virtual bool PopReturnValue(void* value) = 0;
    virtual bool PopReturnValue(int* value) = 0;
    virtual bool PopReturnValue(float* value) = 0;
    virtual bool PopReturnValue(String* value) = 0;
    virtual bool PopReturnValue(bool* value) = 0;
    virtual bool PopReturnValue(std::vector<int>* value) = 0;
    virtual bool PopReturnValue(std::vector<float>* value) = 0;
    virtual bool PopReturnValue(std::vector<const char*>* value) = 0;
    virtual bool PopReturnValue(std::vector<String>* value) = 0;
    virtual bool PopReturnValue(std::vector<bool>* value) = 0;
    virtual bool PopReturnValue(std::map<const char*, int>* value) = 0;
    virtual bool PopReturnValue(std::map<const char*, float>* value) = 0;
    virtual bool PopReturnValue(std::map<const char*, const char*>* value) = 0;
    virtual bool PopReturnValue(std::map<const char*, bool>* value) = 0;

    // A native's argument index (from 0). Missing arguments read as 0, 0.0,
    // false or a null text; so does a text argument that is neither a string
    // nor a number (and such an element of a text list). False only when the
    // interpreter failed.
    virtual bool GetParameter(void* state, int index, int& value) = 0;
    virtual bool GetParameter(void* state, int index, float& value) = 0;
    virtual bool GetParameter(void* state, int index, const char*& value) = 0;
    virtual bool GetParameter(void* state, int index, bool& value) = 0;
    virtual bool GetParameter(void* state, int index, std::vector<int>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::vector<float>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::vector<const char*>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::vector<String>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::vector<bool>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::map<const char*, int>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::map<const char*, float>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::map<const char*, const char*>& value) = 0;
    virtual bool GetParameter(void* state, int index, std::map<const char*, bool>& value) = 0;

    virtual bool SetReturnValue(void* state, int value) = 0;
    virtual bool SetReturnValue(void* state, float value) = 0;
    virtual bool SetReturnValue(void* state, const char* value) = 0;
    virtual bool SetReturnValue(void* state, bool value) = 0;
    virtual bool SetReturnValue(void* state, const std::vector<int>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::vector<float>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::vector<const char*>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::vector<String>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::vector<bool>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::map<const char*, int>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::map<const char*, float>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::map<const char*, const char*>& value) = 0;
    virtual bool SetReturnValue(void* state, const std::map<const char*, bool>& value) = 0;

    // Called with each script being deleted; installed by the game.
    static inline void (*onDestroy)(Script* script) = nullptr;

    // The owner's pointer to this script, cleared when the script is deleted
    // by anyone else (the manager's Exit deletes every script): an owner that
    // deletes its script later then finds null instead of deleting it again.
    // The slot must outlive the script or be cleared before it goes.
    void SetOwnerSlot(Script** slot) { ownerSlot = slot; }

    const String& GetScriptFileName() const { return fileName; }
    const String& GetName() const { return name; }
    void SetName(const String& newName) { name = newName; }
    bool IsLoaded() const { return loaded; }

    // Pushes one argument of a call being prepared (a String as its text).
    int PushArgument(const String& value) { return PushParameter(value.c_str()); }
    template <class T>
    int PushArgument(const T& value) {
        return PushParameter(value);
    }

    // Performs one call of a prepared script (the caller holds the call lock
    // and has made the script active). result may be null.
    template <class R, class... A>
    struct CallHelper {
        static bool Call(Script* script, const char* function, R* result, const A&... args) {
            if (!script->PreCallFunc(function)) return false;
            (script->PushArgument(args), ...);
            const bool ok = script->CallFunc(true);
            if (result != nullptr) script->PopReturnValue(result);
            script->PostCallFunc();
            return ok;
        }
    };
    template <class R, class A1>
    using CallHelper1 = CallHelper<R, A1>;
    template <class R, class A1, class A2>
    struct CallHelper2 : CallHelper<R, A1, A2> {};

    // Calls a script function under the call lock; false when the call failed
    // (result then holds what the interpreter left).
    template <class R, class... A>
    bool Call(const char* function, R* result, A... args);
    // Calls without a result.
    template <class... A>
    bool CallVoid(const char* function, A... args) {
        return Call<void*>(function, static_cast<void**>(nullptr), args...);
    }

    // Registers a plain function as the global name, under the call lock.
    template <class R, class... A>
    bool AddNativeFunction(const char* name, R (*function)(A...));

    // The proxy behind a native of result R: reads each argument (missing ones
    // as default values), calls the function, sets the result.
    template <class R>
    struct CallNativeProxy {
        template <class... A>
        static bool CallNativeFunction(Script* script, void* state, int argumentCount, void* function);
    };

protected:
    String fileName;
    String name;
    bool loaded;
    Script** ownerSlot = nullptr;
};

// Calls with a parameter array (the caller holds the call lock and has made
// the script active).
template <>
struct Script::CallHelper2<int, ScriptParameter*, int> {
    static bool Call(Script* script, const char* function, int* result, ScriptParameter* parameters, int count);
};

namespace script_detail {

// Calls the function on the arguments and sets its result.
template <class R, class... A, std::size_t... I>
void Invoke(Script* script, void* state, void* function, std::tuple<std::decay_t<A>...>& args,
            std::index_sequence<I...>) {
    auto f = reinterpret_cast<R (*)(A...)>(function);
    if constexpr (std::is_void_v<R>) {
        f(std::get<I>(args)...);
    } else if constexpr (std::is_same_v<R, String>) {
        const String value = f(std::get<I>(args)...);
        script->SetReturnValue(state, value.c_str());
    } else {
        script->SetReturnValue(state, f(std::get<I>(args)...));
    }
}


}  // namespace script_detail

template <class R>
template <class... A>
bool Script::CallNativeProxy<R>::CallNativeFunction(Script* script, void* state, int, void* function) {
    // Value-initialised: a text the script left out stays null.
    std::tuple<std::decay_t<A>...> args{};
    int index = 0;
    bool ok = true;
    std::apply([&](auto&... a) { ((ok = script->GetParameter(state, index++, a) && ok), ...); }, args);
    // An argument the interpreter failed to deliver: the native is not called
    // with half its arguments (the interpreter raises the failure).
    if (!ok) return false;
    script_detail::Invoke<R, A...>(script, state, function, args, std::index_sequence_for<A...>{});
    return true;
}

#include "base/scripting/ScriptManager.h"

template <class R, class... A>
bool Script::Call(const char* function, R* result, A... args) {
    ScriptCallLock lock;
    ScriptManager::Instance()->SetScriptAsActive(this);
    return CallHelper<R, A...>::Call(this, function, result, args...);
}

template <class R, class... A>
bool Script::AddNativeFunction(const char* nativeName, R (*function)(A...)) {
    ScriptCallLock lock;
    return DoAddNativeFunction(nativeName, &CallNativeProxy<R>::template CallNativeFunction<A...>,
                               reinterpret_cast<void*>(function));
}
