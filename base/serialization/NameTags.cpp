#include "base/serialization/NameTags.h"

bool NameTags::GetId(const char* name, u16& tag) const {
    auto it = index.find(std::string_view(name != nullptr ? name : ""));
    if (it == index.end()) {
        tag = u16(names.size());
        return false;
    }
    tag = it->second;
    return true;
}

void NameTags::Add(const String& name, bool matchable) {
    if (matchable) index.emplace(name.c_str(), u16(names.size()));
    names.push_back(name);
}

const String& NameTags::Get(u16 tag) const { return tag < names.size() ? names[tag] : String::EMPTY; }

void NameTags::Clear() {
    names.clear();
    index.clear();
}
