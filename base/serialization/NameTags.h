#pragma once
// The names of one ".bml" file; a name's index is its tag.
#include <string>
#include <string_view>
#include <unordered_map>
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
    // "" for a tag beyond the list.
    const String& Get(u16 tag) const;
    u32 Count() const { return u32(names.size()); }
    void Clear();

private:
    std::vector<String> names;
    // Looked up by string_view: a lookup builds no string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, u16, Hash, std::equal_to<>> index;  // first tag of each name
};
