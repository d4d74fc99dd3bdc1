#pragma once
// A value holder the host keeps through the FI_ value entries: one script
// value of one core instance, stored with the instance's allocation context.
// Its value counts its object like any script value. The instance keeps a
// list of its live holders and resets them when it goes (value undefined,
// core null), so a holder freed later touches nothing of the instance.
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/script/ScriptValue.h"

class PlatformPlayer;

class ASValuePrivate {
public:
    using ScriptAtom = swf::script::ScriptValue;
    using ScriptObject = swf::script::ScriptObject;

    // The host's value types, numbered as the host numbers them.
    enum ValueType : int32_t {
        kUndefined = 0,
        kNumber = 1,
        kBoolean = 2,
        kString = 3,
        kObject = 4,
        kArray = 5,
        kOther = -1,  // null, clips, functions and every other object kind
    };

    // Undefined.
    explicit ASValuePrivate(PC_Object* core);
    // A copy of value.
    ASValuePrivate(PC_Object* core, const ScriptAtom& value);
    // A copy of other's value.
    ASValuePrivate(PC_Object* core, const ASValuePrivate& other);
    ~ASValuePrivate();
    ASValuePrivate(const ASValuePrivate&) = delete;
    ASValuePrivate& operator=(const ASValuePrivate&) = delete;

    ValueType GetType() const;
    // True and the value when it has exactly that kind (either number kind).
    bool Get(double& number) const;
    bool Get(bool& flag) const;
    bool Get(ScriptObject*& object) const;
    // Only for strings: hands the text to out's callback (UTF-16 when the
    // instance runs with flag 0x400, else 8-bit) and answers whether it took
    // it. Throws std::bad_alloc when the instance's memory runs out.
    bool Get(FI_ReturnString* out) const;

    void Set(double number);
    void Set(bool flag);
    // Null stores the null value.
    void Set(ScriptObject* object);
    // Copies the text (null: empty) into a core string; may throw std::bad_alloc.
    void Set(const char16_t* text);

    void CopyTo(ScriptAtom* target) const;

    PC_Object* core;    // null once the instance is gone
    ScriptAtom value;
    void* allocator;    // the instance's allocation context

private:
    friend class PlatformPlayer;
    PlatformPlayer* LivePlayer() const;

    // The instance's list of live holders.
    ASValuePrivate* prev = nullptr;
    ASValuePrivate* next = nullptr;
};
