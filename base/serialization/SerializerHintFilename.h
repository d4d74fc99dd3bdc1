/*
 * Keeps one filter string that is also its own text form, so ToString followed by FromString gives
 * back the same filter.
 */
#pragma once
// A file filter for a path member.
#include "base/serialization/SerializerHint.h"

class SerializerHintFilename : public SerializerHint {
public:
    SerializerHintFilename(const String& filter, Scope scope) : SerializerHint(TYPE_FILENAME, scope), filter(filter) {}
    String ToString() const override { return filter; }
    void FromString(const String& text) override { filter = text; }
    const String& GetFilter() const { return filter; }

private:
    String filter;
};
