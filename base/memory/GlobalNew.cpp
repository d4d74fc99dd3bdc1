// The program's operator new and delete: every C++ allocation is routed by the
// calling thread's memory hints (MemoryAllocation::Alloc). Default alignment 16.
// A failed allocation never returns null to the caller: after the out-of-memory
// callback has had its say the program ends (nothrow forms return null); on
// a scratch arena it throws std::bad_alloc instead (ScratchArena.h).
//
// Sanitizer builds route operator new to the C library instead, so that
// AddressSanitizer keeps finding overflows and use-after-free in all code;
// operator delete still returns memory that a heap owns to that heap.
#include <cstdlib>
#include <new>

#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/ScratchArena.h"

namespace {

constexpr std::size_t kDefaultAlignment = 16;

void* NewImpl(std::size_t size, std::size_t alignment, bool isArray, bool nothrow) {
    if (alignment < kDefaultAlignment) alignment = kDefaultAlignment;
#if defined(HALC_HEAP_ASAN)
    (void)isArray;
    void* p = nullptr;
    if (alignment <= kDefaultAlignment) {
        p = std::malloc(size == 0 ? 1 : size);
    } else {
        std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    }
#else
    (void)isArray;
    void* p = MemoryAllocation::AllocInline(size, static_cast<unsigned>(alignment));
#endif
    if (p == nullptr && !nothrow) {
        // Work on a scratch arena leaves by the throw; its block goes whole.
        if (ScratchArena::Active()) throw std::bad_alloc();
        MemoryAllocation::OutOfMemory(size, MemoryHint::GetCurrentHeap());
    }
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return NewImpl(size, kDefaultAlignment, false, false); }
void* operator new[](std::size_t size) { return NewImpl(size, kDefaultAlignment, true, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewImpl(size, kDefaultAlignment, false, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewImpl(size, kDefaultAlignment, true, true); }
void* operator new(std::size_t size, std::align_val_t a) { return NewImpl(size, static_cast<std::size_t>(a), false, false); }
void* operator new[](std::size_t size, std::align_val_t a) { return NewImpl(size, static_cast<std::size_t>(a), true, false); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NewImpl(size, static_cast<std::size_t>(a), false, true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return NewImpl(size, static_cast<std::size_t>(a), true, true);
}
void* operator new(std::size_t size, const MemoryAlignment& a) { return NewImpl(size, a.alignment, false, false); }
void* operator new[](std::size_t size, const MemoryAlignment& a) { return NewImpl(size, a.alignment, true, false); }

void operator delete(void* p) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, std::size_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, std::size_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete(void* p, const MemoryAlignment&) noexcept { MemoryAllocation::FreeInline(p); }
void operator delete[](void* p, const MemoryAlignment&) noexcept { MemoryAllocation::FreeInline(p); }
