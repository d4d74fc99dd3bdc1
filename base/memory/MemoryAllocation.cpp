#include "base/memory/MemoryAllocation.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/FatalError.h"
#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/PoolThreadCache.h"
#include "base/memory/ScratchArena.h"
#include "platform/os/OSMemory.h"

namespace {

// Memory that finished work freed may still sit in the pools' chunks and the
// threads' caches, where a large request cannot use it: purges the heaps
// serving these types (with the default heap for the temporary type); true
// when that gave memory back, so that one more round may succeed.
bool PurgeHeapsOf(unsigned heap, unsigned fallback) {
    bool freed = false;
    Heap* done[4] = {};
    unsigned count = 0;
    auto purge = [&](unsigned type) {
        Heap* h = HeapManager::GetHeap(type);
        if (h == nullptr || std::find(done, done + count, h) != done + count) return;
        done[count++] = h;
        const u32 before = h->GetUsedBytes();
        h->Purge();
        if (h->GetUsedBytes() < before) freed = true;
    };
    // The temporary type falls back to the default heap.
    for (unsigned type : {heap, fallback}) {
        purge(type);
        if (type == 2) purge(0);
    }
    return freed;
}

}  // namespace

MemoryAllocation::OutOfMemCallback MemoryAllocation::outOfMemCallback = nullptr;

void* MemoryAllocation::Alloc(unsigned long size, const char* file, int line, bool isArray, unsigned alignment) {
    (void)file;
    (void)line;
    (void)isArray;
    return AllocInline(size, alignment);
}

void* MemoryAllocation::TryAlloc(unsigned long size, unsigned alignment) {
#if defined(HALC_HEAP_ASAN)
    // The C library serves every request of a sanitizer build.
    if (size > kLargestRequest) return nullptr;
    const std::size_t align = alignment < 16 ? 16 : std::bit_ceil(std::size_t(alignment));
    if (align == 16) return std::malloc(size == 0 ? 1 : size);
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
#else
    // Retried once after a purge that gave memory back, as Alloc does.
    // Block sizes of the heaps are 32-bit, with room for their headers.
    constexpr unsigned long kLargestBlock = 0xFFFF0000ul;
    if (size > kLargestBlock || (!HeapManager::IsRunning() && size > kLargestRequest)) return nullptr;
    if (MemoryHint::IsDefault()) {
        if (void* p = HeapManager::AllocateDefault(size, alignment)) return p;
        return PurgeHeapsOf(0, 0) ? HeapManager::AllocateDefault(size, alignment) : nullptr;
    }
    const unsigned heap = MemoryHint::GetCurrentHeap();
    const AllocationAlgorithm algorithm = MemoryHint::GetAllocationAlgorithm();
    const unsigned fallback = MemoryHint::GetFallbackHeap();
    for (bool purged = false;; purged = true) {
        void* p = HeapManager::Allocate(size, alignment, heap, algorithm);
        if (p == nullptr && fallback != heap) p = HeapManager::Allocate(size, alignment, fallback, algorithm);
        if (p != nullptr || purged || !PurgeHeapsOf(heap, fallback)) return p;
    }
#endif
}


bool MemoryAllocation::CanAllocate(unsigned long size) {
    if (size == 0) return true;
    void* probe = TryAlloc(size, 16);
    if (probe == nullptr) return false;
    FreeInline(probe);
    return true;
}

void MemoryAllocation::Free(void* p, bool isArray) {
    (void)isArray;
    FreeInline(p);
}

void* MemoryAllocation::AllocRouted(unsigned long size, unsigned alignment) {
    // Without a pushed hint the stacks hold their base entries: heap 0,
    // fallback 0, the default algorithm; the loop's first round is this.
    if (MemoryHint::IsDefault()) {
        if (void* p = HeapManager::AllocateDefault(size, alignment)) return p;
        return AllocLoop(size, alignment, true);
    }
    return AllocLoop(size, alignment, false);
}

void* MemoryAllocation::AllocLoop(unsigned long size, unsigned alignment, bool firstRoundFailed) {
    unsigned heap = 0;
    AllocationAlgorithm algorithm = AllocationDefault;
    if (!MemoryHint::IsDefault()) {
        heap = MemoryHint::GetCurrentHeap();
        algorithm = MemoryHint::GetAllocationAlgorithm();
    }
    bool lastTry = false;
    bool purged = false;
    unsigned retries = 0;
    for (;;) {
        void* p = nullptr;
        if (firstRoundFailed) {
            firstRoundFailed = false;
        } else {
            p = heap == 0 && algorithm == AllocationDefault ? HeapManager::AllocateDefault(size, alignment)
                                                            : HeapManager::Allocate(size, alignment, heap, algorithm);
            if (p == nullptr) {
                unsigned fallback = MemoryHint::IsDefault() ? 0 : MemoryHint::GetFallbackHeap();
                if (fallback != heap) p = HeapManager::Allocate(size, alignment, fallback, algorithm);
            }
        }
        // A scratch arena's block is all its work may have: no purge, no callback.
        if (p != nullptr || lastTry || ScratchArena::Active()) return p;
        // Memory that finished work freed may still sit in the pools' chunks
        // and the threads' caches: given back, one more round may succeed.
        if (!purged) {
            purged = true;
            const unsigned fallback = MemoryHint::IsDefault() ? 0 : MemoryHint::GetFallbackHeap();
            if (PurgeHeapsOf(heap, fallback)) continue;
        }
        if (outOfMemCallback == nullptr) return nullptr;
        int answer = outOfMemCallback(size, heap);
        if (answer == 0 || answer == 3) return nullptr;
        if (answer == 2) {
            lastTry = true;
        } else if (++retries > kMaxRetryRounds) {
            return nullptr;
        }
    }
}

void MemoryAllocation::FreeRouted(void* p, bool notCached) {
    if (!notCached && PoolThreadCache::Free(p)) return;
    if (Heap* heap = HeapManager::FirstHeapOwning(p, true)) {
        heap->FreeOwned(p);
        return;
    }
    FreeSearched(p);
}

void MemoryAllocation::FreeSearched(void* p) {
    if (!HeapManager::Free(p)) {
        // Inside the arenas but owned by no heap: a second free or a pointer
        // into a block. Never the C library's; ignored like on the console.
        if (OSIsArenaAddress(p)) return;
        // No heap owns it: memory of the C library (made while the heaps
        // were down, by the host's libraries, or every allocation of a
        // sanitizer build).
        std::free(p);
    }
}

void MemoryAllocation::OutOfMemory(unsigned long size, unsigned heapType) {
    char text[96];
    std::snprintf(text, sizeof text, "Out of Memory (Heap: %d Size: %d bytes)", static_cast<int>(heapType), static_cast<int>(size));
    Fatal(text);
}

void MemoryAllocation::Fatal(const char* message) {
    // The installed handler (the fatal-error screen, or the default: message on
    // stderr, exit 226) gets the message once; a handler that needs memory
    // which is not there, or that returns, ends here without allocating.
    thread_local bool inFatal = false;
    if (!inFatal) {
        inFatal = true;
        FatalError("%s", message);
    }
    size_t length = std::strlen(message);
    ssize_t written = write(2, message, length);
    written = write(2, "\n", 1);
    (void)written;
    std::_Exit(226);
}
