/*
 * Finds characters by movie and id in two ordered containers: a sorted table, searched first, and
 * a tree that takes each new entry. A key sits in one of them only, since Add looks in both before
 * inserting. When the tree has grown enough, both are merged into a new table. The characters are
 * not owned here, so clearing or forgetting entries frees none of them.
 */
#include "platform/swf/CharacterDictionary.h"

#include <algorithm>

namespace swf {

CharacterDictionary::CharacterDictionary(void* context)
    : table_(Allocator<Character*>(context)), recent_(Recent::allocator_type(context)) {}

// Index of the first entry whose key is not below first, or the table's size when there is none.
std::size_t CharacterDictionary::TableFrom(uint64_t first) const {
    return std::size_t(std::lower_bound(table_.begin(), table_.end(), first,
                                        [](const Character* c, uint64_t k) { return KeyOf(c) < k; }) -
                       table_.begin());
}

std::size_t CharacterDictionary::TableTo(uint64_t last) const {
    return std::size_t(std::upper_bound(table_.begin(), table_.end(), last,
                                        [](uint64_t k, const Character* c) { return k < KeyOf(c); }) -
                       table_.begin());
}

Character* CharacterDictionary::Find(uint32_t movie, uint16_t id) const {
    const uint64_t key = Key(movie, id);
    const std::size_t t = TableFrom(key);
    if (t != table_.size() && KeyOf(table_[t]) == key) {
        return table_[t];
    }
    const auto r = recent_.find(key);
    return r != recent_.end() ? r->second : nullptr;
}

bool CharacterDictionary::Add(Character* character) {
    if (Find(character->movie, character->id) != nullptr) {
        return false;
    }
    recent_.emplace(KeyOf(character), character);
    MergeWhenDue();
    return true;
}

void CharacterDictionary::MergeWhenDue() {
    // Both limits must be passed: with 80 table entries the 17th addition merges (80 / 8 is only
    // 10), with 400 the 51st does.
    if (recent_.size() <= 16 || recent_.size() <= table_.size() / 8) {
        return;
    }
    // A table the heap cannot give leaves the tree as it is: every character
    // stays found, the next addition tries again.
    Vector<Character*> merged{table_.get_allocator()};
    try {
        merged.reserve(table_.size() + recent_.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    // The walk yields key order, which keeps the new table sorted. The room reserved above means
    // no push_back allocates, so nothing can throw before the swap.
    ForEach([&merged](Character* c) { merged.push_back(c); });
    table_.swap(merged);
    recent_.clear();
}

void CharacterDictionary::Forget(std::size_t from, std::size_t to, uint64_t first, uint64_t last) {
    // The characters may be freed by now, so the table is cut by positions found earlier and the
    // tree by its own stored keys.
    table_.erase(table_.begin() + std::ptrdiff_t(from), table_.begin() + std::ptrdiff_t(to));
    recent_.erase(recent_.lower_bound(first), recent_.upper_bound(last));
}

void CharacterDictionary::Clear() {
    table_.clear();
    recent_.clear();
}

}  // namespace swf
