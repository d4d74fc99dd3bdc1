#pragma once
// An allocator for the stand-ins' own working memory (the graphics stand-in's
// frame buffer, decoded textures and triangle lists): memory that the console's
// hardware holds itself, so it comes from the host's C library and never from
// the game's heaps, whose sizes and budgets stay the console's.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

template <class T>
struct HostAllocator {
    using value_type = T;

    HostAllocator() = default;
    template <class U>
    constexpr HostAllocator(const HostAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        constexpr std::size_t align = alignof(T) < 16 ? 16 : alignof(T);
        const std::size_t bytes = (n * sizeof(T) + align - 1) / align * align;
        void* p = std::aligned_alloc(align, bytes == 0 ? align : bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const HostAllocator<U>&) const noexcept { return true; }
};

template <class T>
using HostVector = std::vector<T, HostAllocator<T>>;

using HostString = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;

// One object in host memory, ended and given back by its owner.
template <class T>
struct HostDelete {
    void operator()(T* p) const noexcept {
        if (p == nullptr) return;
        p->~T();
        HostAllocator<T>().deallocate(p, 1);
    }
};

template <class T>
using HostUniquePtr = std::unique_ptr<T, HostDelete<T>>;

template <class T, class... Args>
HostUniquePtr<T> MakeHostUnique(Args&&... args) {
    HostAllocator<T> allocator;
    T* p = allocator.allocate(1);
    try {
        return HostUniquePtr<T>(::new (static_cast<void*>(p)) T(std::forward<Args>(args)...));
    } catch (...) {
        allocator.deallocate(p, 1);
        throw;
    }
}

// A shared object (control block included) in host memory.
template <class T, class... Args>
std::shared_ptr<T> MakeHostShared(Args&&... args) {
    return std::allocate_shared<T>(HostAllocator<T>(), std::forward<Args>(args)...);
}
