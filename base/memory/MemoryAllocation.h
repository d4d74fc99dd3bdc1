#pragma once
// The allocation loop behind operator new: current heap, then the hint's
// fallback heap, then the out-of-memory callback decides (0 or 3: give up,
// 2: one more round, 1 or anything else: retry). Retries are bounded so that a
// callback that keeps answering "retry" cannot hang the program.
//
// AllocInline and FreeInline are Alloc and Free with their common case (a
// pool element of the calling thread's cache, no hint pushed) inlined into
// the caller; everything else goes to the routed paths out of line.
#include <bit>

#include "base/memory/HeapManager.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/PoolThreadCache.h"
#include "platform/os/OSTypes.h"

class MemoryAllocation {
public:
    using OutOfMemCallback = int (*)(unsigned long size, unsigned int& heapType);
    static OutOfMemCallback outOfMemCallback;
    // Most rounds that "retry" answers may cause before Alloc gives up.
    static constexpr unsigned kMaxRetryRounds = 64;

    static void* Alloc(unsigned long size, const char* file, int line, bool isArray, unsigned alignment);
    // Frees memory of the heaps; memory that no heap owns came from the C library.
    static void Free(void* p, bool isArray);
    static void* AllocInline(unsigned long size, unsigned alignment);
    // For sizes that come from data: the current heap, then the hint's
    // fallback, and null when neither can serve the request now (the
    // out-of-memory callback is not asked, the program goes on). Freed like
    // any block (Free, delete). Where the C library serves the request (a
    // sanitizer build, or before the heaps run), beyond kLargestRequest is
    // null at once, as the console's heaps would answer.
    static void* TryAlloc(unsigned long size, unsigned alignment);
    // True when TryAlloc would serve the request now (the block is taken and
    // given back at once): for containers whose size comes from data and that
    // are then sized the ordinary way.
    static bool CanAllocate(unsigned long size);
    // The console's two arenas together: no single request beyond them can succeed.
    static constexpr unsigned long kLargestRequest = 88ul * 1024 * 1024;
    static void FreeInline(void* p);
    // Ends the program: "Out of Memory (Heap: %d Size: %d bytes)", exit status 226.
    [[noreturn]] static void OutOfMemory(unsigned long size, unsigned heapType);
    // Ends the program with a message, exit status 226; never allocates.
    [[noreturn]] static void Fatal(const char* message);

private:
    // Out of line, so that the inlined common case keeps its registers free.
    [[gnu::noinline]] static void* AllocRouted(unsigned long size, unsigned alignment);
    // The current heap, the fallback and the callback's rounds; the first
    // round is skipped when the caller has just made it for heap 0.
    [[gnu::noinline]] static void* AllocLoop(unsigned long size, unsigned alignment, bool firstRoundFailed);
    // notCached: the thread cache has already refused p.
    [[gnu::noinline]] static void FreeRouted(void* p, bool notCached);
    // The owner by the full search, else the C library's.
    [[gnu::noinline]] static void FreeSearched(void* p);
};

inline void* MemoryAllocation::AllocInline(unsigned long size, unsigned alignment) {
    // The pools serve up to 252 bytes (element = size + 4 rounded up to a
    // power of two, at least the alignment, at least 8).
    if (size <= 252 && alignment <= 256 && MemoryHint::IsDefault()) {
        if (Heap* heap = HeapManager::GetSmallDefaultHeap()) {
            unsigned need = static_cast<unsigned>(size) + 4;
            if (need < alignment) need = alignment;
            unsigned c = static_cast<unsigned>(std::bit_width((need - 1) | 7u)) - 3;
            if (void* p = PoolThreadCache::PopFast(heap, c)) return p;
        }
    }
    return AllocRouted(size, alignment);
}

inline void MemoryAllocation::FreeInline(void* p) {
    if (p == nullptr) return;
    PoolThreadCache::PushResult r = PoolThreadCache::PushFast(p);
    if (r != PoolThreadCache::PushResult::Taken) FreeRouted(p, r == PoolThreadCache::PushResult::NotCached);
}
