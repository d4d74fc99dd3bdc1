#pragma once
// Editor description of the next member a Serialize method updates. Every
// serializer of the program ignores hints; they turn into text and back so a
// tool can present members.
#include "base/core/String.h"

class SerializerHint {
public:
    enum Type {
        TYPE_CHANGED = 0,
        TYPE_FILENAME = 2,
        TYPE_COMBOBOX = 3,
        TYPE_CALLBACK = 5,
        TYPE_EMPTY = 7,
    };
    // Only 0 is passed by the program; 3 marks the empty hint info.
    enum Scope {
        SCOPE_DEFAULT = 0,
        SCOPE_EMPTY = 3,
    };

    SerializerHint(Type type, Scope scope) : type(type), scope(scope) {}
    virtual ~SerializerHint() = default;
    virtual String ToString() const = 0;
    virtual void FromString(const String& text) = 0;

    Type GetHintType() const { return type; }
    Scope GetScope() const { return scope; }

protected:
    Type type;
    Scope scope;
};
