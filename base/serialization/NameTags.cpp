#include "base/serialization/NameTags.h"

#include <algorithm>
#include <cstring>

u32 NameTags::Hash(std::string_view text) {
    u32 h = 2166136261u;  // FNV-1a
    for (char c : text) h = (h ^ u8(c)) * 16777619u;
    return h;
}

std::string_view NameTags::KeyOf(u32 tag) const {
    const Key& key = keys[tag];
    return std::string_view(keyText.data() + key.offset, key.length);
}

u32 NameTags::Find(std::string_view text, u32 hash, bool& held) const {
    held = false;
    const u32 mask = u32(slots.size()) - 1;
    u32 i = hash & mask;
    for (u32 probe = 0; probe < kProbes && probe < slots.size(); ++probe, i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.tag == 0) return i;
        if (slot.hash == hash && KeyOf(slot.tag - 1) == text) {
            held = true;
            return i;
        }
    }
    return kNone;
}

bool NameTags::GetId(const char* name, u16& tag) const {
    if (!slots.empty()) {
        const std::string_view text(name != nullptr ? name : "");
        bool held = false;
        const u32 i = Find(text, Hash(text), held);
        if (held) {
            tag = u16(slots[i].tag - 1);
            return true;
        }
    // Only a name whose reach is full can be in the overflow.
    if (i == kNone && !overflow.empty()) {
            const auto found = overflow.find(text);
            if (found != overflow.end()) {
                tag = u16(found->second - 1);
                return true;
            }
        }
    }
    tag = u16(names.size());
    return false;
}

void NameTags::Place(const Slot& slot) {
    const u32 mask = u32(slots.size()) - 1;
    u32 i = slot.hash & mask;
    for (u32 probe = 0; probe < kProbes && probe < slots.size(); ++probe, i = (i + 1) & mask) {
        if (slots[i].tag == 0) {
            slots[i] = slot;
            ++indexed;
            return;
        }
    }
    overflow.emplace(std::string(KeyOf(slot.tag - 1)), slot.tag);
}

// Every name is placed again, the overflow's too: a name in the overflow
// always finds its reach full.
void NameTags::Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    std::map<std::string, u32, std::less<>> oldOverflow;
    oldOverflow.swap(overflow);
    slots.resize(old.empty() ? 64 : old.size() * 2);
    indexed = 0;
    for (const Slot& slot : old) {
        if (slot.tag != 0) Place(slot);
    }
    for (const auto& [text, tag] : oldOverflow) Place(Slot{Hash(text), tag});
}

void NameTags::Add(const String& name, bool matchable) {
    const std::string_view text(name.c_str());
    keys.push_back(Key{u32(keyText.size()), u32(text.size())});
    keyText.append(text);
    names.push_back(name);
    if (!matchable) return;
    if ((indexed + 1) * 2 > slots.size()) Grow();
    const u32 hash = Hash(text);
    bool held = false;
    const u32 i = Find(text, hash, held);
    if (held) return;  // an earlier equal name keeps the lookups
    const Slot slot{hash, u32(names.size())};
    if (i != kNone) {
        // Not in the overflow either: it holds only names whose reach is full.
        slots[i] = slot;
        ++indexed;
        return;
    }
    overflow.emplace(std::string(text), slot.tag);  // an earlier equal name there stays
}

u64 NameTags::BytesToAdd(const char* name) const {
    // A list that is full moves to one twice as long (at least the block its
    // first growth takes).
    auto grown = [](size_t size, size_t capacity, u64 element) -> u64 {
        return size < capacity ? 0 : u64(std::max<size_t>(capacity * 2, 16)) * element;
    };
    const u64 length = name != nullptr ? std::strlen(name) : 0;
    // The copy of the name (with its header), and its node in the overflow
    // when the table's reach is full.
    u64 bytes = 2 * (length + 32) + length + 96;
    bytes += grown(names.size(), names.capacity(), sizeof(String));
    bytes += grown(keys.size(), keys.capacity(), sizeof(Key));
    if (keyText.size() + length > keyText.capacity()) bytes += std::max<u64>(2 * keyText.capacity(), keyText.size() + length) + 1;
    if ((indexed + 1) * 2 > slots.size()) bytes += u64(slots.empty() ? 64 : slots.size() * 2) * sizeof(Slot);
    return bytes;
}

const String& NameTags::Get(u16 tag) const { return tag < names.size() ? names[tag] : String::EMPTY; }

void NameTags::Clear() {
    names.clear();
    keys.clear();
    keyText.clear();
    slots.clear();
    overflow.clear();
    indexed = 0;
}
