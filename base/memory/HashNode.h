#pragma once
// One slot of HashTable: home is the slot the key hashes to (0xFFFF: slot free);
// chainLength counts the stored keys whose home is this slot.
template <typename Key, typename Value, typename Index>
struct HashNode {
    Value value{};
    Key key{};
    Index home = static_cast<Index>(0xFFFF);
    Index chainLength = 0;
};
