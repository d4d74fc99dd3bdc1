#pragma once
// Every movie's characters of one core instance, by (movie << 16 | id): a
// movie's characters lie together, in id order.
//
// A sorted table of pointers plus a tree of the recent additions, merged into
// the table whenever the tree holds more than an eighth of it: a look-up or
// an addition costs log n whatever order a movie defines its ids in, and the
// whole costs about 14 bytes a character. Walks go in key order and allocate
// nothing. A block the heap cannot give throws std::bad_alloc with the
// dictionary as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/swf/Characters.h"
#include "platform/swf/SwfMemory.h"

namespace swf {

class CharacterDictionary {
public:
    explicit CharacterDictionary(void* context);

    static uint64_t Key(uint32_t movie, uint16_t id) { return uint64_t(movie) << 16 | id; }

    Character* Find(uint32_t movie, uint16_t id) const;
    // Adds character under its movie and id; false (nothing kept) when the id
    // is taken.
    bool Add(Character* character);
    std::size_t Size() const { return table_.size() + recent_.size(); }

    // Calls visit on every character, in key order.
    template <typename F>
    void ForEach(F&& visit) const {
        Walk(0, UINT64_MAX, visit);
    }
    // Calls release on each character of movie, in id order, then forgets
    // them (release may free them: no key is read from one after its call).
    template <typename F>
    void RemoveMovie(uint32_t movie, F&& release) {
        const uint64_t first = Key(movie, 0), last = Key(movie, 0xFFFF);
        const std::size_t from = TableFrom(first), to = TableTo(last);
        Walk(first, last, release);
        Forget(from, to, first, last);
    }
    // Forgets every character (their owner frees them first).
    void Clear();

private:
    static uint64_t KeyOf(const Character* c) { return Key(c->movie, c->id); }
    using Recent = std::map<uint64_t, Character*, std::less<uint64_t>, Allocator<std::pair<const uint64_t, Character*>>>;

    // The table's entries from key first to last: [TableFrom(first), TableTo(last)).
    std::size_t TableFrom(uint64_t first) const;
    std::size_t TableTo(uint64_t last) const;
    // The tree into the table, when it holds more than an eighth of it.
    void MergeWhenDue();
    // Table entries [from, to) and the tree's keys first to last.
    void Forget(std::size_t from, std::size_t to, uint64_t first, uint64_t last);

    // Each key is read before its character is visited.
    template <typename F>
    void Walk(uint64_t first, uint64_t last, F& visit) const {
        std::size_t t = TableFrom(first);
        const std::size_t tEnd = TableTo(last);
        auto r = recent_.lower_bound(first);
        const auto rEnd = recent_.upper_bound(last);
        while (t != tEnd || r != rEnd) {
            if (r == rEnd || (t != tEnd && KeyOf(table_[t]) < r->first)) {
                visit(table_[t++]);
            } else {
                visit((r++)->second);
            }
        }
    }

    Vector<Character*> table_;  // sorted by key
    Recent recent_;
};

}  // namespace swf
