#pragma once
// Named choices for an int member (an enumeration). Text form: for each
// choice in text order "TEXT;VALUE;".
#include <map>

#include "base/serialization/SerializerHint.h"

class SerializerHintCombobox : public SerializerHint {
public:
    explicit SerializerHintCombobox(Scope scope) : SerializerHint(TYPE_COMBOBOX, scope) {}
    // A new choice, or the existing one gets the new value.
    void Add(const String& text, int value) { choices[text] = value; }
    String ToString() const override;
    // Adds the pairs of text (existing choices stay); empty pieces are dropped.
    void FromString(const String& text) override;
    const std::map<String, int>& GetChoices() const { return choices; }

private:
    std::map<String, int> choices;
};
