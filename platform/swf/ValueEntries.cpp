// The FI_ entries for values, objects, arrays and natives. They take no call
// guard (the host calls them from inside call-outs too); a failed allocation
// is error 2.
#include <cstring>
#include <new>

#include "platform/swf/ASValuePrivate.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/script/Builtins.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ObjectKind;
using swf::script::ScriptObject;
using swf::script::ScriptValue;

namespace {

// Gives null for a null handle, for a handle with no player, and once destruction has begun. A
// player whose destroy is only pending still passes, so these entries keep answering until
// beingDestroyed is set.
PlatformPlayer* Live(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    return player != nullptr && !player->beingDestroyed ? player : nullptr;
}

// Runs work and passes its result through; failed is what the host gets when an allocation throws.
// Only std::bad_alloc is caught, so another exception would leave the entry. Since failed has
// work's return type, work has to return a value.
template <typename F>
auto Guarded(PlatformPlayer* player, F&& work, decltype(work()) failed) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // The entries that take a holder pass Live(holder->core), which is null while the instance
        // is being destroyed. Then the failure shows only in the returned value.
        if (player != nullptr) {
            player->Fail(2);
        }
        return failed;
    }
}

// A holder of the instance behind handle, registered with it.
ASValuePrivate* NewHolder(PlatformPlayer* player, PC_Object* handle) {
    return swf::New<ASValuePrivate>(player->Context(), handle);
}

}  // namespace

extern "C" {

ASValuePrivate* FI_CreateASValuePrivate(PC_Object* handle) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr) {
        return nullptr;
    }
    return Guarded(player, [&] { return NewHolder(player, handle); }, static_cast<ASValuePrivate*>(nullptr));
}

ASValuePrivate* FI_CreateCopyASValuePrivate(ASValuePrivate* holder) {
    if (holder == nullptr) {
        return nullptr;
    }
    PlatformPlayer* player = Live(holder->core);
    // The copy comes from the source holder's allocator and keeps its core handle, so player
    // serves only to report a failure and may be null here.
    return Guarded(
        player,
        [&] { return swf::New<ASValuePrivate>(holder->allocator, holder->core, *holder); },
        static_cast<ASValuePrivate*>(nullptr));
}

void FI_ReleaseASValuePrivate(ASValuePrivate* holder) { swf::Delete(holder); }

int FI_GetType(ASValuePrivate* holder) { return holder != nullptr ? holder->GetType() : 0; }

int FI_GetAtomDouble(ASValuePrivate* holder, double* out) {
    double number = 0;
    // When Get refuses, the entry answers 0 and leaves *out as it was. A null out is allowed and
    // turns the call into a plain test of whether the holder yields a number.
    if (holder == nullptr || !holder->Get(number)) {
        return 0;
    }
    if (out != nullptr) {
        *out = number;
    }
    return 1;
}

int FI_GetAtomBool(ASValuePrivate* holder, bool* out) {
    bool flag = false;
    if (holder == nullptr || !holder->Get(flag)) {
        return 0;
    }
    if (out != nullptr) {
        *out = flag;
    }
    return 1;
}

int FI_GetAtomScriptObject(ASValuePrivate* holder, void** out) {
    ScriptObject* object = nullptr;
    // The pointer goes out without a RetainObject call in this entry, unlike the objects that
    // FI_CreateScriptObject and FI_CreateArray return.
    if (holder == nullptr || !holder->Get(object)) {
        return 0;
    }
    if (out != nullptr) {
        *out = object;
    }
    return 1;
}

int FI_GetAtomString(ASValuePrivate* holder, FI_ReturnString* out) {
    if (holder == nullptr) {
        return 0;
    }
    // Here out goes straight to Get, null included, where the other getters fill a local first.
    // The read is guarded, so running out of memory gives 0.
    return Guarded(Live(holder->core), [&] { return holder->Get(out) ? 1 : 0; }, 0);
}

int FI_SetAtomDouble(ASValuePrivate* holder, double value) {
    if (holder == nullptr) {
        return 0;
    }
    holder->Set(value);
    return 1;
}

int FI_SetAtomBool(ASValuePrivate* holder, bool value) {
    if (holder == nullptr) {
        return 0;
    }
    holder->Set(value);
    return 1;
}

int FI_SetAtomScriptObject(ASValuePrivate* holder, void* object) {
    if (holder == nullptr) {
        return 0;
    }
    holder->Set(static_cast<ScriptObject*>(object));
    return 1;
}

int FI_SetAtomString(ASValuePrivate* holder, const char16_t* value) {
    if (holder == nullptr) {
        return 0;
    }
    // The set is attempted even when Live gives null; the player is needed only for reporting. On
    // failure the host gets 0.
    return Guarded(
        Live(holder->core),
        [&] {
            holder->Set(value);
            return 1;
        },
        0);
}

void* FI_CreateScriptObject(PC_Object* handle) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr || !player->Script().GlobalsReady()) {
        return nullptr;  // no Object prototype before the first play step
    }
    return Guarded(
        player,
        [&]() -> void* {
            ScriptObject* object = player->Script().NewPlainObject();
            swf::script::RetainObject(object);  // the caller's reference
            return object;
        },
        static_cast<void*>(nullptr));
}

void* FI_CreateArray(PC_Object* handle) {
    PlatformPlayer* player = Live(handle);
    // Same condition as for plain objects: no array before the script globals are ready.
    if (player == nullptr || !player->Script().GlobalsReady()) {
        return nullptr;
    }
    return Guarded(
        player,
        [&]() -> void* {
            ScriptObject* array = player->Script().NewArray();
            // This reference belongs to the caller, who drops it with FI_ReleaseScriptObject.
            swf::script::RetainObject(array);
            return array;
        },
        static_cast<void*>(nullptr));
}

ASValuePrivate* FI_GetVariableFromObject(PC_Object* handle, void* object, const char* name) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr || object == nullptr || name == nullptr) {
        return nullptr;
    }
    auto* o = static_cast<ScriptObject*>(object);
    return Guarded(
        player,
        [&]() -> ASValuePrivate* {
            swf::script::ActionVM& vm = player->Script();
            const ScriptValue self = vm.Value(o);
            ScriptValue v = vm.GetMember(self, name);
            // Undefined alone is ambiguous: the member may be missing or may exist and hold
            // undefined. Find settles it, so an existing undefined member gives a holder and a
            // missing one gives null.
            bool present = v.GetType() != ScriptValue::Type::Undefined || o->Find(name) != nullptr;
            // An array keeps its items in elements, where an undefined item would still look
            // missing, so the name is also tried as an index. With 3 elements, "2" is present, "3"
            // is past the end, "2x" fails because parsing stops at the x, and "" fails because no
            // digit was read.
            if (!present && o->kind == ObjectKind::Array) {
                char* end = nullptr;
                const unsigned long index = std::strtoul(name, &end, 10);
                present = end != name && *end == 0 && index < o->elements.size();
            }
            if (!present) {
                return nullptr;
            }
            return swf::New<ASValuePrivate>(player->Context(), handle, v);
        },
        static_cast<ASValuePrivate*>(nullptr));
}

int FI_SetVariableInObject(PC_Object* handle, void* object, const char* name, ASValuePrivate* holder) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr || object == nullptr || name == nullptr || holder == nullptr) {
        return 0;
    }
    return Guarded(
        player,
        [&] {
            swf::script::ActionVM& vm = player->Script();
            // The value is first copied out of the holder, which stays the caller's to release.
            ScriptValue copy = vm.Undefined();
            holder->CopyTo(&copy);
            vm.SetMember(vm.Value(static_cast<ScriptObject*>(object)), name, copy);
            return 1;
        },
        0);
}

void FI_PushVariableInArray(void* array, ASValuePrivate* holder) {
    auto* a = static_cast<ScriptObject*>(array);
    // The entry has no result, so a null argument, an object that is not an array or an array
    // already at MaxArrayLength is ignored silently.
    if (a == nullptr || holder == nullptr || a->kind != ObjectKind::Array ||
        a->elements.size() >= swf::script::ActionVM::MaxArrayLength) {
        return;
    }
    Guarded(
        Live(holder->core),
        [&] {
            // No instance handle is passed in, so the copy takes its allocator from the holder.
            ScriptValue copy(holder->allocator);
            holder->CopyTo(&copy);
            a->elements.push_back(std::move(copy));
            // Unused; it only gives Guarded a return type other than void.
            return 0;
        },
        0);
}

void FI_AddRefScriptObject(void* object) {
    if (object != nullptr) {
        swf::script::RetainObject(static_cast<ScriptObject*>(object));
    }
}

// Balances one reference, either from a create entry or from FI_AddRefScriptObject.
void FI_ReleaseScriptObject(void* object) {
    if (object != nullptr) {
        swf::script::ReleaseObject(static_cast<ScriptObject*>(object));
    }
}

int FI_SetClientNativeObjFunction(PC_Object* handle, const char* name, void* nativeObject, void* object,
                                  void* function) {
    PlatformPlayer* player = Live(handle);
    // A null nativeObject or function is not refused; both are stored on the method as given.
    if (player == nullptr || name == nullptr || object == nullptr) {
        return 0;
    }
    auto* target = static_cast<ScriptObject*>(object);
    return Guarded(
        player,
        [&] {
            swf::script::ActionVM& vm = player->Script();
            // Each native method shares this one builtin; what tells them apart is the data stored
            // on the function object below.
            ScriptObject* method = vm.NewFunction(swf::script::BuiltinNativeMethod);
            method->nativeObject = nativeObject;
            method->nativeFunction = function;
            // The method becomes a member of target, so it notes target by its serial and this
            // code takes no reference back to it.
            method->boundSerial = target->serial;
            target->Set(name, vm.Value(method));
            return 1;
        },
        0);
}

int FI_RegisterNativeObject(PC_Object* handle, const char* className, int classIndex, void* object) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr || className == nullptr || object == nullptr) {
        return 0;
    }
    return Guarded(
        player,
        [&] {
            swf::script::ActionVM& vm = player->Script();
            // Works like the native methods above: one shared builtin for each class, with
            // classIndex on the constructor telling which class it stands for.
            ScriptObject* constructor = vm.NewFunction(swf::script::BuiltinNativeClass);
            constructor->classIndex = classIndex;
            // Here object is the script object that receives the constructor under className, not
            // an instance of the class.
            static_cast<ScriptObject*>(object)->Set(className, vm.Value(constructor));
            return 1;
        },
        0);
}

}  // extern "C"
