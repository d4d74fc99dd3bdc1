#pragma once
// Per-thread cache of pool elements of one heap (the "DEFAULT" heap, which
// lives as long as the process). The six power-of-two pools that serve requests
// (8 .. 256 bytes) each keep up to 32 elements per thread, refilled from and
// returned to their pool 16 at a time under one lock, so that the common small
// new/delete takes no shared lock. Cached elements count as free in the
// pool's statistics, as if returned: each thread counts the elements it hands
// out and takes back in counts of its own (no shared cache line written per
// operation), which the statistics add to the pools' counts and a flush folds
// into them. FlushAll hands every thread's elements back (a purge does, so
// their chunks can go), Flush the calling thread's (at thread end).
#include "platform/os/OSTypes.h"

class Heap;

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
};
