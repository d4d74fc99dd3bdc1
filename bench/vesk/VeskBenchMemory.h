#pragma once
// The middleware's memory for benchmarks: blocks and 32 KB pages from the C
// library, so a figure measures the middleware, not a game heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui_middleware/Engine.h"

namespace vesk_bench {

inline void* HostBlockAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*,
                            const vesk::Engine::AllocInfo&) {
    std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
inline void HostBlockFree(void* block) { std::free(block); }
inline void* HostPageAlloc(vesk::Player*) { return std::aligned_alloc(32768, 32768); }
inline void HostPageFree(void* page, vesk::Player*) { std::free(page); }

// Installs both hooks, before the engine starts.
inline void UseHostMemory() {
    vesk::Engine::SetMemAllocHook(&HostBlockAlloc, &HostBlockFree);
    vesk::Engine::SetPageAllocHook(32768, &HostPageAlloc, &HostPageFree);
}

}  // namespace vesk_bench
