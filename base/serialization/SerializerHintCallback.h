#pragma once
// A conversion callback for a member, held by id: the delegate itself lives in
// a program-wide table so a hint made from text finds it again.
#include <map>

#include "base/core/Delegate.h"
#include "base/serialization/SerializerHint.h"

class SerializerHintCallback : public SerializerHint {
public:
    using Callback = Delegate<String, const String&>;
    using ButtonCallback = Delegate<void>;

    // Stores a copy of callback under its id (replacing an earlier one).
    SerializerHintCallback(const Callback& callback, Scope scope);
    String ToString() const override;  // the id as "%d"
    void FromString(const String& text) override;
    u32 GetId() const { return id; }

    // The delegate stored under id; false when there is none.
    static bool FindCallback(u32 id, Callback& out);
    // Button callbacks: the table exists for editors and is never filled.
    static std::map<u32, ButtonCallback>& ButtonCallbackLUT();

private:
    u32 id;
};
