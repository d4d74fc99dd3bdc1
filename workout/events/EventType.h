#pragma once
// An event type: the 32-bit hash of its name (how listeners and scripts
// address it) and the name itself. Types are equal when their ids are.
#include "base/core/String.h"
#include "platform/os/OSTypes.h"

class EventType {
public:
    explicit EventType(const char* name);

    u32 GetId() const { return id; }
    const String& GetName() const { return name; }
    bool operator==(const EventType& other) const { return id == other.id; }

    // Adler-32 variant over the case-folded name: a and b start at 0; bytes
    // 0x80..0xFF count as negative (signed 8-bit widened) and are never
    // case-folded. "" gives 0; "abc" and "ABC" give 0x024A0126.
    static u32 CalculateHashValue(const char* name);

private:
    u32 id;
    String name;
};
