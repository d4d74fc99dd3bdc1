#pragma once
// The names of one ".bml" file; a name's index is its tag.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/String.h"
#include "platform/os/OSTypes.h"

class NameTags {
public:
    // True with the tag of the first entry equal to name (case-sensitive);
    // false with the list length otherwise.
    bool GetId(const char* name, u16& tag) const;
    // Appends a name. An unmatchable name keeps its tag (so the numbering of
    // later names stays right) but no lookup ever finds it.
    void Add(const String& name, bool matchable = true);
    // At most the bytes Add(name) takes from the heap now (its copy of the
    // name and the lists it outgrows, each counted whole): a writer checks
    // them before adding, so that a name list it cannot hold is refused.
    u64 BytesToAdd(const char* name) const;
    // "" for a tag beyond the list.
    const String& Get(u16 tag) const;
    u32 Count() const { return u32(names.size()); }
    void Clear();

private:
    // Open addressing over the first tag of each matchable name, looked up
    // once per written or read member: flat arrays, one hash per lookup, no
    // string built. A key is its name's text up to the first NUL. A name
    // sits within kProbes slots of its hash, else in the ordered overflow
    // (names made to collide), never in both: no lookup or addition costs
    // more than kProbes slots and a search of the overflow.
    struct Slot {
        u32 hash = 0;
        u32 tag = 0;  // tag + 1; 0: empty
    };
    struct Key {
        u32 offset;
        u32 length;
    };
    static u32 Hash(std::string_view text);
    static constexpr u32 kProbes = 16;
    static constexpr u32 kNone = ~0u;
    // The slot holding text, else the first empty slot within reach, else kNone.
    u32 Find(std::string_view text, u32 hash, bool& held) const;
    // Places a name known to be absent: in the table or in the overflow.
    void Place(const Slot& slot);
    std::string_view KeyOf(u32 tag) const;
    void Grow();

    std::vector<String> names;
    std::vector<Key> keys;  // per tag, into keyText
    std::string keyText;
    std::vector<Slot> slots;  // a power of two long, at most half full
    u32 indexed = 0;          // names in slots
    std::map<std::string, u32, std::less<>> overflow;  // name -> tag + 1
};
