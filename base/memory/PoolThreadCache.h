#pragma once
// Per-thread cache of pool elements of one heap (the "DEFAULT" heap, until
// the heaps are shut down at program exit). The six power-of-two pools that serve requests
// (8 .. 256 bytes) each keep up to 32 elements per thread, refilled from and
// returned to their pool 16 at a time under one lock, so that the common small
// new/delete takes no shared lock. Cached elements count as free in the
// pool's statistics, as if returned: each thread counts the elements it hands
// out and takes back in counts of its own (no shared cache line written per
// operation), which the statistics add to the pools' counts and a flush folds
// into them. FlushAll hands every thread's elements back (a purge does, so
// their chunks can go), Flush the calling thread's (at thread end).
//
// PopFast and PushFast are the allocator's inlined common case: an element of
// the calling thread's own cache, nothing else. Whenever they cannot decide
// alone (first use, empty or full cache, a flush in progress, another heap,
// no process barrier) they leave everything untouched and the caller takes
// Alloc or Free.
#include <atomic>
#include <bit>
#include <cstring>

#include "base/memory/Heap.h"
#include "platform/os/OSTypes.h"

class PoolThreadCache {
public:
    static constexpr unsigned kClasses = 6;
    static constexpr unsigned kCapacity = 32;
    static constexpr unsigned kBatch = 16;

    // The heap whose elements are cached; null turns the cache off.
    static void SetHeap(Heap* heap);
    static Heap* GetHeap();
    // An element of elementSize bytes (a power of two, 8 .. 256) of the cached
    // heap; returns the caller's pointer (element + 4) or null when the pool
    // cannot grow.
    static void* Alloc(unsigned elementSize);
    // Takes p when it is a pool element of the cached heap; false otherwise.
    static bool Free(void* p);
    // Returns the calling thread's cached elements to their pools.
    static void Flush();
    // Returns every thread's cached elements to their pools.
    static void FlushAll();
    // Pool index served by cache class c (0 .. kClasses - 1).
    static unsigned PoolIndexOfClass(unsigned c) { return (8u << c) / 8 - 1; }
    // Adds to counts[c] the elements of heap's class-c pool that threads have
    // taken from their caches and not put back (negative when they took back
    // more than they handed out); one consistent snapshot.
    static void AddThreadCounts(const Heap* heap, s64 (&counts)[kClasses]);

    // The cached heap when the fast paths may serve it, else null.
    static Heap* GetFastHeap() { return fastHeap.load(std::memory_order_acquire); }
    // A class-c element of heap (GetFastHeap's) from the calling thread's
    // cache, as Alloc gives it; null when Alloc must decide.
    static void* PopFast(Heap* heap, unsigned c);
    enum class PushResult { Taken, NotCached, Undecided };
    // Takes p into the calling thread's cache as Free would (Taken); NotCached
    // when Free would refuse it too; Undecided when Free must decide.
    static PushResult PushFast(void* p);

    // One thread's cache. Constant-initialised and trivially destructible:
    // thread_local access needs no guard.
    struct ThreadData {
        void* items[kClasses][kCapacity];
        u32 count[kClasses];
        // Elements of each class handed out minus those taken back, not yet folded
        // into the pools' counts. Written by the owner (or a flush) while busy is
        // held; read by the statistics under the registry lock.
        std::atomic<s32> used[kClasses];
        // Heap the items and counts belong to; read by the statistics.
        std::atomic<Heap*> heap;
        bool registered;  // the thread-exit flush is registered
        bool finished;    // the thread is ending: no more caching
        bool ready;       // registered and not finished: the fast paths may run
        // Held by the owning thread while it uses its items, and by a flush from
        // another thread while it empties them; the owner meets it taken only
        // during a purge.
        std::atomic<bool> busy;
        // Raised by a flush from another thread before it waits for busy to clear
        // (the process-barrier protocol, see PoolThreadCache.cpp).
        std::atomic<bool> stop;
        ThreadData* previous;  // the registry's links, under the registry lock
        ThreadData* next;
    };

private:
    friend struct PoolThreadCacheExit;
    // Flushes the calling thread's cache for good (thread end).
    static void FinishThread();
    // The owner's side of busy without a locked instruction; only valid while
    // the process barrier is on (fastHeap is null otherwise). False, with busy
    // clear again, when a flush from another thread is waiting.
    static bool EnterFast(ThreadData& t) {
        t.busy.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!t.stop.load(std::memory_order_acquire)) return true;
        t.busy.store(false, std::memory_order_release);
        return false;
    }
    static void LeaveFast(ThreadData& t) { t.busy.store(false, std::memory_order_release); }
    // Only the owner changes its counts between flushes: no read-modify-write.
    static void Count(std::atomic<s32>& used, s32 delta) {
        used.store(used.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }

    static constinit thread_local ThreadData tCache;
    // The cached heap while the owner's side of busy needs no locked
    // instruction (a process-wide barrier exists); null otherwise.
    static constinit std::atomic<Heap*> fastHeap;
};

inline void* PoolThreadCache::PopFast(Heap* heap, unsigned c) {
    ThreadData& t = tCache;
    if (!t.ready || !EnterFast(t)) return nullptr;
    void* result = nullptr;
    if (t.heap.load(std::memory_order_relaxed) == heap && t.count[c] != 0) {
        u8* element = static_cast<u8*>(t.items[c][--t.count[c]]);
        Count(t.used[c], 1);
        u32 tag = heap->GetPoolTag(PoolIndexOfClass(c));
        std::memcpy(element, &tag, sizeof tag);
        result = element + 4;
    }
    LeaveFast(t);
    return result;
}

inline PoolThreadCache::PushResult PoolThreadCache::PushFast(void* p) {
    Heap* heap = GetFastHeap();
    if (heap == nullptr) return PushResult::Undecided;
    if (!heap->ContainsAddress(p)) return PushResult::NotCached;
    u8* element = static_cast<u8*>(p) - 4;
    u32 word;
    std::memcpy(&word, element, sizeof word);
    u32 index = word - heap->GetPoolTag(0);
    // Only the power-of-two pools (index 0, 1, 3, 7, 15, 31) are cached.
    if (index >= Heap::kNumPools || ((index + 1) & index) != 0) return PushResult::NotCached;
    unsigned c = static_cast<unsigned>(std::countr_zero(index + 1));
    ThreadData& t = tCache;
    if (!t.ready || !EnterFast(t)) return PushResult::Undecided;
    PushResult result = PushResult::Undecided;
    if (t.heap.load(std::memory_order_relaxed) == heap && t.count[c] != kCapacity) {
        u32 none = 0;
        std::memcpy(element, &none, sizeof none);  // a second free no longer matches the tag
        t.items[c][t.count[c]++] = element;
        Count(t.used[c], -1);
        result = PushResult::Taken;
    }
    LeaveFast(t);
    return result;
}
