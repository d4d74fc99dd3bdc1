#pragma once
// Hash of a pointer key: the pointer's own value.
#include <cstdint>

template <typename T>
struct PointerCalcHash {
    unsigned long operator()(const T& key) const { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(key)); }
};
