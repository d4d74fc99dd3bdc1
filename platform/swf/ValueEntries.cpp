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

PlatformPlayer* Live(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    return player != nullptr && !player->beingDestroyed ? player : nullptr;
}

template <typename F>
auto Guarded(PlatformPlayer* player, F&& work, decltype(work()) failed) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        if (player != nullptr) {
            player->Fail(2);
        }
        return failed;
    }
}

ASValuePrivate* NewHolder(PlatformPlayer* player, void* context) {
    ASValuePrivate* holder = swf::New<ASValuePrivate>(context, player, context);
    if (player != nullptr) {
        player->AddHolder(holder);
    }
    return holder;
}

}  // namespace

extern "C" {

ASValuePrivate* FI_CreateASValuePrivate(PC_Object* handle) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr) {
        return nullptr;
    }
    return Guarded(player, [&] { return NewHolder(player, player->Context()); }, static_cast<ASValuePrivate*>(nullptr));
}

ASValuePrivate* FI_CreateCopyASValuePrivate(ASValuePrivate* holder) {
    if (holder == nullptr) {
        return nullptr;
    }
    return Guarded(
        holder->player,
        [&] {
            ASValuePrivate* copy = NewHolder(holder->player, holder->value.Context());
            copy->value = holder->value;
            return copy;
        },
        static_cast<ASValuePrivate*>(nullptr));
}

void FI_ReleaseASValuePrivate(ASValuePrivate* holder) {
    if (holder == nullptr) {
        return;
    }
    if (holder->player != nullptr) {
        holder->player->RemoveHolder(holder);
    }
    swf::Delete(holder);
}

int FI_GetType(ASValuePrivate* holder) {
    if (holder == nullptr) {
        return 0;
    }
    switch (holder->value.GetType()) {
        case ScriptValue::Type::Undefined: return 0;
        case ScriptValue::Type::Number: return 1;
        case ScriptValue::Type::Boolean: return 2;
        case ScriptValue::Type::String: return 3;
        case ScriptValue::Type::Object: {
            const ObjectKind kind = holder->value.AsObject()->kind;
            return kind == ObjectKind::Object ? 4 : kind == ObjectKind::Array ? 5 : -1;
        }
        default: return -1;
    }
}

int FI_GetAtomDouble(ASValuePrivate* holder, double* out) {
    if (holder == nullptr || holder->value.GetType() != ScriptValue::Type::Number) {
        return 0;
    }
    if (out != nullptr) {
        *out = holder->value.NumberValue();
    }
    return 1;
}

int FI_GetAtomBool(ASValuePrivate* holder, bool* out) {
    if (holder == nullptr || holder->value.GetType() != ScriptValue::Type::Boolean) {
        return 0;
    }
    if (out != nullptr) {
        *out = holder->value.BooleanValue();
    }
    return 1;
}

int FI_GetAtomScriptObject(ASValuePrivate* holder, void** out) {
    if (holder == nullptr || !holder->value.IsObject()) {
        return 0;
    }
    if (out != nullptr) {
        *out = holder->value.AsObject();
    }
    return 1;
}

int FI_GetAtomString(ASValuePrivate* holder, FI_ReturnString* out) {
    if (holder == nullptr || holder->value.GetType() != ScriptValue::Type::String || out == nullptr) {
        return 0;
    }
    const swf::script::TextRef text = holder->value.StringValue();
    const bool wide = holder->player != nullptr && (holder->player->Flags() & 0x400) != 0;
    return Guarded(
        holder->player,
        [&] {
            if (wide) {
                const swf::Vector<char16_t> w = swf::Utf16Of(holder->value.Context(), text.c_str(), std::strlen(text.c_str()));
                return out->setUTF16String != nullptr ? out->setUTF16String(out, w.data()) : 0;
            }
            return out->setCString != nullptr ? out->setCString(out, text.c_str()) : 0;
        },
        0) != 0
               ? 1
               : 0;
}

int FI_SetAtomDouble(ASValuePrivate* holder, double value) {
    if (holder == nullptr) {
        return 0;
    }
    holder->value = ScriptValue::Number(holder->value.Context(), value);
    return 1;
}

int FI_SetAtomBool(ASValuePrivate* holder, bool value) {
    if (holder == nullptr) {
        return 0;
    }
    holder->value = ScriptValue::Boolean(holder->value.Context(), value);
    return 1;
}

int FI_SetAtomScriptObject(ASValuePrivate* holder, void* object) {
    if (holder == nullptr) {
        return 0;
    }
    holder->value = ScriptValue::Object(holder->value.Context(), static_cast<ScriptObject*>(object));
    return 1;
}

int FI_SetAtomString(ASValuePrivate* holder, const char16_t* value) {
    if (holder == nullptr) {
        return 0;
    }
    return Guarded(
        holder->player,
        [&] {
            const swf::String text = swf::Utf8Of(holder->value.Context(), value, swf::Utf16Units(value));
            holder->value = ScriptValue::Text(holder->value.Context(), text.c_str());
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
    if (player == nullptr || !player->Script().GlobalsReady()) {
        return nullptr;
    }
    return Guarded(
        player,
        [&]() -> void* {
            ScriptObject* array = player->Script().NewArray();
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
            bool present = v.GetType() != ScriptValue::Type::Undefined || o->Find(name) != nullptr;
            if (!present && o->kind == ObjectKind::Array) {
                char* end = nullptr;
                const unsigned long index = std::strtoul(name, &end, 10);
                present = end != name && *end == 0 && index < o->elements.size();
            }
            if (!present) {
                return nullptr;
            }
            ASValuePrivate* holder = NewHolder(player, player->Context());
            holder->value = std::move(v);
            return holder;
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
            vm.SetMember(vm.Value(static_cast<ScriptObject*>(object)), name, holder->value);
            return 1;
        },
        0);
}

void FI_PushVariableInArray(void* array, ASValuePrivate* holder) {
    auto* a = static_cast<ScriptObject*>(array);
    if (a == nullptr || holder == nullptr || a->kind != ObjectKind::Array ||
        a->elements.size() >= swf::script::ActionVM::MaxArrayLength) {
        return;
    }
    Guarded(holder->player, [&] { a->elements.push_back(holder->value); return 0; }, 0);
}

void FI_AddRefScriptObject(void* object) {
    if (object != nullptr) {
        swf::script::RetainObject(static_cast<ScriptObject*>(object));
    }
}

void FI_ReleaseScriptObject(void* object) {
    if (object != nullptr) {
        swf::script::ReleaseObject(static_cast<ScriptObject*>(object));
    }
}

int FI_SetClientNativeObjFunction(PC_Object* handle, const char* name, void* nativeObject, void* object,
                                  void* function) {
    PlatformPlayer* player = Live(handle);
    if (player == nullptr || name == nullptr || object == nullptr) {
        return 0;
    }
    auto* target = static_cast<ScriptObject*>(object);
    return Guarded(
        player,
        [&] {
            swf::script::ActionVM& vm = player->Script();
            ScriptObject* method = vm.NewFunction(swf::script::BuiltinNativeMethod);
            method->nativeObject = nativeObject;
            method->nativeFunction = function;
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
            ScriptObject* constructor = vm.NewFunction(swf::script::BuiltinNativeClass);
            constructor->classIndex = classIndex;
            static_cast<ScriptObject*>(object)->Set(className, vm.Value(constructor));
            return 1;
        },
        0);
}

}  // extern "C"
