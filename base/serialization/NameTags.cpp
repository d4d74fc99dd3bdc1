#include "base/serialization/NameTags.h"

#include <cstring>

u32 NameTags::Hash(std::string_view text) {
    u32 h = 2166136261u;  // FNV-1a
    for (char c : text) h = (h ^ u8(c)) * 16777619u;
    return h;
}

u32 NameTags::Find(std::string_view text, u32 hash) const {
    const u32 mask = u32(slots.size()) - 1;
    for (u32 i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.tag == 0) return i;
        if (slot.hash != hash) continue;
        const Key& key = keys[slot.tag - 1];
        if (key.length == text.size() && std::memcmp(keyText.data() + key.offset, text.data(), text.size()) == 0) {
            return i;
        }
    }
}

bool NameTags::GetId(const char* name, u16& tag) const {
    if (!slots.empty()) {
        const std::string_view text(name != nullptr ? name : "");
        const Slot& slot = slots[Find(text, Hash(text))];
        if (slot.tag != 0) {
            tag = u16(slot.tag - 1);
            return true;
        }
    }
    tag = u16(names.size());
    return false;
}

void NameTags::Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.resize(old.empty() ? 64 : old.size() * 2);
    const u32 mask = u32(slots.size()) - 1;
    for (const Slot& slot : old) {
        if (slot.tag == 0) continue;
        u32 i = slot.hash & mask;
        while (slots[i].tag != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

void NameTags::Add(const String& name, bool matchable) {
    const std::string_view text(name.c_str());
    keys.push_back(Key{u32(keyText.size()), u32(text.size())});
    keyText.append(text);
    names.push_back(name);
    if (!matchable) return;
    if ((indexed + 1) * 2 > slots.size()) Grow();
    const u32 hash = Hash(text);
    Slot& slot = slots[Find(text, hash)];
    if (slot.tag != 0) return;  // an earlier equal name keeps the lookups
    slot.hash = hash;
    slot.tag = u32(names.size());
    ++indexed;
}

const String& NameTags::Get(u16 tag) const { return tag < names.size() ? names[tag] : String::EMPTY; }

void NameTags::Clear() {
    names.clear();
    keys.clear();
    keyText.clear();
    slots.clear();
    indexed = 0;
}
