/*
 * Maps keys to values in one array: a key goes to its home slot or, if that is taken, to the next
 * free one, wrapping at the end. Each home counts its keys, so FindIndex knows when it has seen
 * them all and can step over free or foreign slots. Lookup, iterator search and removal all rest
 * on FindIndex. Iterators walk the slots in array order.
 */
#pragma once
// Fixed-size open-addressing hash table: power-of-two slot count, linear probing,
// per-home chain counts. The caller keeps keys unique and adds only while a slot
// is free. A caller-provided slot array (e.g. on the stack) is used as is and
// never freed.
#include "base/memory/HashNode.h"

template <typename Key, typename Value, typename CalcHash, typename Index>
class HashTable {
public:
    using Node = HashNode<Key, Value, Index>;
    // Also the not-found result of FindIndex, so slot indices must stay below this value.
    static constexpr Index kFree = static_cast<Index>(0xFFFF);

    class Iterator {
    public:
        Iterator(const HashTable* t, unsigned i) : table(t), index(i) {}
        Iterator& operator++() {
            index = table->NextOccupied(index + 1);
            return *this;
        }
        const Key& GetKey() const { return table->slots[index].key; }
        Value& GetValue() const { return table->slots[index].value; }
        bool operator==(const Iterator& o) const { return table == o.table && index == o.index; }
        bool operator!=(const Iterator& o) const { return !(*this == o); }

    private:
        const HashTable* table;
        unsigned index;
    };

    explicit HashTable(Index slotCount, Node* callerSlots = nullptr) : slotCount(slotCount), callerSlots(callerSlots) { Init(); }
    ~HashTable() { Exit(); }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    void Init() {
        entries = 0;
        slots = callerSlots != nullptr ? callerSlots : new Node[slotCount];
        for (unsigned i = 0; i < slotCount; ++i) {
            slots[i] = Node{};
        }
    }
    void Exit() { Dispose(); }
    void Dispose() {
        if (slots != nullptr && slots != callerSlots) {
            delete[] slots;
        }
        slots = nullptr;
        entries = 0;
    }

    void Add(const Key& key, const Value& value) {
        Index home = Home(key);
        // With 8 slots, keys whose homes are 6, 6 and 7 land in slots 6, 7 and 0.
        unsigned i = home;
        while (slots[i].home != kFree) {
            i = (i + 1) & (slotCount - 1u);
        }
        ++entries;
        ++slots[home].chainLength;
        // The fields are set one by one because chainLength in slot i belongs to the keys whose
        // home is i and must survive.
        slots[i].value = value;
        slots[i].key = key;
        slots[i].home = home;
    }

    Index FindIndex(Index home, const Key& key) const {
        unsigned i = home;
        // Counts keys of this home, not slots. In the example at Add, home 7 has one key: slot 7
        // holds a key of home 6 and is skipped, then slot 0 is compared.
        for (unsigned n = slots[home].chainLength; n > 0; --n) {
            while (slots[i].home != home) {
                i = (i + 1) & (slotCount - 1u);
            }
            if (slots[i].key == key) {
                return static_cast<Index>(i);
            }
            i = (i + 1) & (slotCount - 1u);
        }
        return kFree;
    }

    bool Contains(const Key& key) const { return FindIndex(Home(key), key) != kFree; }
    // The key must be present: a miss adds nothing and has no value to refer to.
    Value& operator[](const Key& key) { return slots[FindIndex(Home(key), key)].value; }

    void Remove(const Key& key) {
        Index home = Home(key);
        Index i = FindIndex(home, key);
        if (i == kFree) {
            return;
        }
        // No other key has to move, since lookups do not stop at a free slot. The chainLength of
        // slot i stays, as keys homed there may sit further on.
        slots[i].home = kFree;
        slots[i].key = Key{};
        --slots[home].chainLength;
        --entries;
    }

    // Every slot free again; the slot count stays.
    void Clear() {
        for (unsigned i = 0; i < slotCount; ++i) {
            slots[i] = Node{};
        }
        entries = 0;
    }
    bool IsFull() const { return entries >= slotCount; }

    Iterator Find(const Key& key) const {
        Index i = FindIndex(Home(key), key);
        return i == kFree ? End() : Iterator(this, i);
    }
    Iterator Begin() const { return Iterator(this, NextOccupied(0)); }
    Iterator End() const { return Iterator(this, slotCount); }
    unsigned GetNumEntries() const { return entries; }
    Index GetSlotCount() const { return slotCount; }

private:
    // The mask is a modulo only for a power of two: with 8 slots, hash 22 gives 22 & 7 = 6.
    Index Home(const Key& key) const { return static_cast<Index>(CalcHash()(key) & (slotCount - 1u)); }
    unsigned NextOccupied(unsigned i) const {
        while (i < slotCount && slots[i].home == kFree) {
            ++i;
        }
        return i;
    }

    unsigned entries = 0;
    Index slotCount;
    Node* callerSlots;
    Node* slots = nullptr;
};
