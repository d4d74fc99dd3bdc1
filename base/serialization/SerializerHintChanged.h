#pragma once
// Marks a member whose change an editor must react to; holds nothing.
#include "base/serialization/SerializerHint.h"

class SerializerHintChanged : public SerializerHint {
public:
    explicit SerializerHintChanged(Scope scope) : SerializerHint(TYPE_CHANGED, scope) {}
    String ToString() const override { return String(); }
    void FromString(const String&) override {}
};
