#pragma once
// Fixed-size element pool over 8 KB chunks. Chunks come from a chunk source (the
// owning heap's tree) or, without one, from the C++ array allocation.
//
// Host layout: a chunk is 8192 bytes of elements followed by two pointers
// (nextChunk, rawAllocation), 16 bytes instead of the console's 8, so the raw
// chunk request is 8208 bytes, or elementSize + 8212 for power-of-two element
// sizes (the chunk start is shifted so that element + 4 is aligned to the
// element size). A free element's first 8 bytes hold the free-list link;
// elements are at least 8 bytes. Every operation takes the pool's own lock.
#include <atomic>

#include "base/memory/HashTable.h"
#include "base/memory/HeapLock.h"
#include "base/memory/PointerCalcHash.h"
#include "platform/os/OSTypes.h"

class MemoryPool {
public:
    static constexpr u32 kChunkBytes = 8192;
    static constexpr u32 kChunkTrailer = 16;

    // Where chunks come from; the console used member delegates of the heap.
    struct ChunkSource {
        void* (*allocate)(void* context, unsigned size) = nullptr;
        void (*release)(void* context, void* p) = nullptr;
        void* context = nullptr;
    };

    // Walk callbacks: (address, bytes, user) -> false ends the walk.
    using WalkCallback = bool (*)(void* address, unsigned bytes, void* user);

    struct Link;
    struct Chunk;  // 8192 element bytes, then nextChunk and rawAllocation

    // Free elements per chunk, as Purge counts them.
    using FreeLinkTable = HashTable<Chunk*, unsigned int, PointerCalcHash<Chunk*>, unsigned short>;

    struct PurgeResult {
        u32 freedChunks = 0;
        u32 chunksBefore = 0;
    };

    MemoryPool() = default;
    virtual ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void SetElementSize(unsigned size);
    unsigned GetElementSize() const { return elementSize; }
    void SetMemoryCallbacks(const ChunkSource* source);

    void* Alloc();
    void Free(void* element);
    // Up to n elements in one indivisible step (grows when empty); the count
    // taken. For a thread cache: the elements still count as free.
    unsigned AllocBatch(void** out, unsigned n);
    // Takes back n free elements of a thread cache in one indivisible step.
    void FreeBatch(void* const* elements, unsigned n);
    // Elements handed out through Alloc and not yet returned, plus what thread
    // caches have folded in (see PoolThreadCache: their own counts are added
    // when the heap's statistics are read).
    u32 GetUsedElements() const { return usedElements.load(std::memory_order_relaxed); }
    // A thread cache folds its count of elements handed out into the pool's.
    void AddUsedElements(s32 delta) { usedElements.fetch_add(u32(delta), std::memory_order_relaxed); }
    bool Grow();
    Chunk* AllocChunk();
    void FreeChunk(Chunk*& chunk);
    void Clear();
    // Drops every chunk without giving it back: the memory they lie in is no
    // longer the heap's (Heap::Exit). Elements still out are never taken back.
    void Forget();
    bool IsEmpty();
    unsigned GetNumChunks();
    Chunk* GetChunkOfLink(Link* link);
    // Number of elements on the free list. Each one also counts 1 for its
    // chunk in `table`: a chunk not yet in it is added while a slot is free;
    // when none is, that chunk's elements are left out of the table (still
    // counted in the result). Existing counts are added to, not reset.
    unsigned GetNumberOfFreeLinks(FreeLinkTable& table);
    void Purge(PurgeResult* result);
    void WalkAllocations(WalkCallback onChunk, WalkCallback onElement, void* user, unsigned* chunkBytes, unsigned* usedBytes);

    // The pool's lock held across a fork() (see Heap::LockForFork).
    void LockForFork() { lock.Lock(); }
    void UnlockAfterFork() { lock.Unlock(); }

    // Elements per chunk (8192 / elementSize).
    unsigned ElementsPerChunk() const { return elementSize == 0 ? 0 : kChunkBytes / elementSize; }

private:
    bool GrowLocked();
    void FreeChunkRaw(void* raw);
    unsigned CountFreeLinksLocked() const;

    u32 elementSize = 0;
    Chunk* chunks = nullptr;
    Link* freeList = nullptr;
    const ChunkSource* source = nullptr;
    std::atomic<u32> usedElements{0};
    HeapLock lock;
};
