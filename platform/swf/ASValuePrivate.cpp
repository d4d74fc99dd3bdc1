/*
 * Stores one script value for the host and ties the holder to a core instance. The constructors
 * either enlist the holder with a live player or, when the instance is going or gone, leave core
 * null so that it stays off the list. Setters build new values with the context in allocator, and
 * getters answer false on a type mismatch. The destructor drops the value, then leaves the list if
 * core still leads to a player.
 */
#include "platform/swf/ASValuePrivate.h"

#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ObjectKind;
using swf::script::ScriptValue;

namespace {

// The instance behind a handle while it can still take holders.
PlatformPlayer* Taking(PC_Object* core) {
    PlatformPlayer* player = core != nullptr ? core->player : nullptr;
    return player != nullptr && !player->beingDestroyed ? player : nullptr;
}

// The instance's allocation context, also while the instance goes.
void* ContextOf(PC_Object* core, void* otherwise) {
    PlatformPlayer* player = core != nullptr ? core->player : nullptr;
    return player != nullptr ? player->Context() : otherwise;
}

}  // namespace

// A holder made for an instance that is going (or gone) is an orphan from
// the start: it never points at the instance it could outlive.
ASValuePrivate::ASValuePrivate(PC_Object* handle)
    : core(Taking(handle) != nullptr ? handle : nullptr), value(ContextOf(handle, nullptr)),
      allocator(value.Context()) {
    // LivePlayer() reads core, which is null here for a going instance, so an orphan does not join
    // the list. Members are initialised in the order they are declared: value must stay ahead of
    // allocator, which takes its context from it.
    if (PlatformPlayer* player = LivePlayer()) {
        player->AddHolder(this);
    }
}

// The value is taken also while the instance goes: the natives that its last
// "Shutdown" run calls get their arguments this way.
ASValuePrivate::ASValuePrivate(PC_Object* handle, const ScriptAtom& atom) : ASValuePrivate(handle) {
    if (handle != nullptr && handle->player != nullptr) {
        value = atom;
    }
}

ASValuePrivate::ASValuePrivate(PC_Object* handle, const ASValuePrivate& other)
    : core(Taking(handle) != nullptr ? handle : nullptr), value(ContextOf(handle, other.allocator)),
      allocator(value.Context()) {
    // An orphan copy stays undefined: unlike the ScriptAtom constructor, this one takes other's
    // value only with a live player.
    if (PlatformPlayer* player = LivePlayer()) {
        player->AddHolder(this);
        value = other.value;
    }
}

ASValuePrivate::~ASValuePrivate() {
    value = ScriptValue(allocator);
    if (PlatformPlayer* player = LivePlayer()) {
        player->RemoveHolder(this);
    }
}

// beingDestroyed is not tested here, because a holder enlisted earlier must still be able to leave
// the list while its instance goes.
PlatformPlayer* ASValuePrivate::LivePlayer() const { return core != nullptr ? core->player : nullptr; }

ASValuePrivate::ValueType ASValuePrivate::GetType() const {
    switch (value.GetType()) {
        case ScriptValue::Type::Undefined: return kUndefined;
        case ScriptValue::Type::Number: return kNumber;
        case ScriptValue::Type::Boolean: return kBoolean;
        case ScriptValue::Type::String: return kString;
        case ScriptValue::Type::Object: {
            const ObjectKind kind = value.AsObject()->kind;
            return kind == ObjectKind::Object ? kObject : kind == ObjectKind::Array ? kArray : kOther;
        }
        default: return kOther;
    }
}

// On false the output keeps the caller's value, as in the other getters.
bool ASValuePrivate::Get(double& number) const {
    if (value.GetType() != ScriptValue::Type::Number) {
        return false;
    }
    number = value.NumberValue();
    return true;
}

bool ASValuePrivate::Get(bool& flag) const {
    if (value.GetType() != ScriptValue::Type::Boolean) {
        return false;
    }
    flag = value.BooleanValue();
    return true;
}

bool ASValuePrivate::Get(ScriptObject*& object) const {
    if (!value.IsObject()) {
        return false;
    }
    // The object's kind is not looked at, so unlike GetType() this does not tell an array from a
    // plain object.
    object = value.AsObject();
    return true;
}

bool ASValuePrivate::Get(FI_ReturnString* out) const {
    if (value.GetType() != ScriptValue::Type::String || out == nullptr) {
        return false;
    }
    const swf::script::TextRef text = value.StringValue();
    PlatformPlayer* player = LivePlayer();
    if (player != nullptr && (player->Flags() & 0x400) != 0) {
        // The converted copy dies on return, so the callback has to take the text during its call.
        // A holder without a player has no flags to read and goes the 8-bit way.
        const swf::Vector<char16_t> wide = swf::Utf16Of(allocator, text.c_str(), std::strlen(text.c_str()));
        return out->setUTF16String != nullptr && out->setUTF16String(out, wide.data()) != 0;
    }
    return out->setCString != nullptr && out->setCString(out, text.c_str()) != 0;
}

void ASValuePrivate::Set(double number) { value = ScriptValue::Number(allocator, number); }

void ASValuePrivate::Set(bool flag) { value = ScriptValue::Boolean(allocator, flag); }

void ASValuePrivate::Set(ScriptObject* object) { value = ScriptValue::Object(allocator, object); }

void ASValuePrivate::Set(const char16_t* text) {
    // The conversion and the new value both come before the assignment, so a std::bad_alloc from
    // either leaves the old value in place.
    const swf::String utf8 = swf::Utf8Of(allocator, text, swf::Utf16Units(text));
    value = ScriptValue::Text(allocator, utf8.c_str());
}

void ASValuePrivate::CopyTo(ScriptAtom* target) const {
    if (target != nullptr) {
        *target = value;
    }
}
