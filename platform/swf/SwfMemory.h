#pragma once
// The core's memory: every block comes from the host's SI_VeskMalloc with the
// instance's allocation context and goes back through SI_VeskFree, containers
// included. A failed allocation throws std::bad_alloc, which the entry
// functions turn into error 2.
#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace swf {

void* Allocate(void* context, std::size_t size);
// From a class pool (SI_GetClassPool), else by size.
void* AllocateFromPool(void* context, void* pool, std::size_t size);
void Free(void* block);
void* ClassPool(void* context, const char* name, std::size_t size, std::size_t alignment);

template <typename T>
struct Allocator {
    using value_type = T;
    void* context = nullptr;
    Allocator() = default;
    explicit Allocator(void* c) : context(c) {}
    template <typename U>
    Allocator(const Allocator<U>& other) : context(other.context) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(Allocate(context, n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) { Free(p); }
    template <typename U>
    bool operator==(const Allocator<U>& other) const {
        return context == other.context;
    }
};

template <typename T>
using Vector = std::vector<T, Allocator<T>>;
using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

template <typename T, typename... A>
T* New(void* context, A&&... arguments) {
    void* block = Allocate(context, sizeof(T));
    try {
        return new (block) T(std::forward<A>(arguments)...);
    } catch (...) {
        Free(block);
        throw;
    }
}

template <typename T, typename... A>
T* NewInPool(void* context, void* pool, A&&... arguments) {
    void* block = AllocateFromPool(context, pool, sizeof(T));
    try {
        return new (block) T(std::forward<A>(arguments)...);
    } catch (...) {
        Free(block);
        throw;
    }
}

template <typename T>
void Delete(T* object) {
    if (object != nullptr) {
        object->~T();
        Free(object);
    }
}

}  // namespace swf
