#pragma once
// A standard-library allocator over the runtime's allocator: containers whose
// size comes from a file take their memory where the runtime's blocks come
// from (the engine's heaps, which may refuse), never from operator new. A
// refused request throws std::bad_alloc; the walk that owns the container
// catches it and fails cleanly.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/marrow/MarrowAllocator.h"

namespace marrow {

template <typename T>
struct runtime_allocator {
    using value_type = T;
    runtime_allocator() = default;
    template <typename U>
    runtime_allocator(const runtime_allocator<U>&) {}
    T* allocate(std::size_t Count) {
        void* memory = Count <= std::size_t(-1) / sizeof(T)
                           ? MarrowAllocateAligned(std::max<std::size_t>(alignof(T), 4), Count * sizeof(T))
                           : nullptr;
        if (!memory) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* Memory, std::size_t) { MarrowDeallocate(Memory); }
    template <typename U>
    bool operator==(const runtime_allocator<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const runtime_allocator<U>&) const {
        return false;
    }
};

template <typename T>
using runtime_vector = std::vector<T, runtime_allocator<T>>;
template <typename K, typename V>
using runtime_map = std::map<K, V, std::less<K>, runtime_allocator<std::pair<const K, V>>>;
template <typename K, typename V, typename Hash = std::hash<K>>
using runtime_hash_map = std::unordered_map<K, V, Hash, std::equal_to<K>, runtime_allocator<std::pair<const K, V>>>;
template <typename K, typename Hash = std::hash<K>>
using runtime_hash_set = std::unordered_set<K, Hash, std::equal_to<K>, runtime_allocator<K>>;

}  // namespace marrow
