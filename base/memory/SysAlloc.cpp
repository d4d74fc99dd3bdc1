#include "base/memory/SysAlloc.h"

#include <cstdlib>

#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "platform/os/OSMemory.h"

namespace {
// Unused where the sanitizer owns the allocator.
[[maybe_unused]] constexpr unsigned kSysAlignment = 16;
}  // namespace

extern "C" void* __sys_alloc(unsigned long size) {
#if defined(HALC_HEAP_ASAN)
    return std::malloc(size == 0 ? 1 : size);
#else
    return HeapManager::Allocate(size, kSysAlignment, 0, AllocationDefault);
#endif
}

extern "C" void __sys_free(void* p) {
    if (p == nullptr) return;
    if (HeapManager::Free(p)) return;
    // Inside the arenas but owned by no heap (a heap that has ended): ignored.
    if (OSIsArenaAddress(p)) return;
    std::free(p);
}
