#pragma once
// Extra argument of the aligned operator new / new[]: a power of two (4, 32, 128 ...).
#include "platform/os/OSTypes.h"

struct MemoryAlignment {
    u32 alignment;
};

#include <cstddef>

// Aligned forms of operator new (the alignment is at least the default 16).
void* operator new(std::size_t size, const MemoryAlignment& alignment);
void* operator new[](std::size_t size, const MemoryAlignment& alignment);
void operator delete(void* p, const MemoryAlignment& alignment) noexcept;
void operator delete[](void* p, const MemoryAlignment& alignment) noexcept;
