#pragma once
// The names of one ".bml" file; a name's index is its tag.
#include <string>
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
    std::unordered_map<std::string, u16> index;  // first tag of each name
};
