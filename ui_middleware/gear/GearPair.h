#pragma once
// Plain pairs: first, then second.

namespace VeskGear {

template <typename A, typename B>
struct GearPair {
    A first;
    B second;
};

template <typename K, typename V>
struct SacPair {
    K first;
    V second;
};

}  // namespace VeskGear
