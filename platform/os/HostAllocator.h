#pragma once
// An allocator for the stand-ins' own working memory (the graphics stand-in's
// frame buffer, decoded textures and triangle lists): memory that the console's
// hardware holds itself, so it comes from the host's C library and never from
// the game's heaps, whose sizes and budgets stay the console's.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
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

// A shared object (control block included) in host memory.
template <class T, class... Args>
std::shared_ptr<T> MakeHostShared(Args&&... args) {
    return std::allocate_shared<T>(HostAllocator<T>(), std::forward<Args>(args)...);
}
