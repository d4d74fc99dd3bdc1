/*
 * Hands out fixed-size elements cut from chunks, keeping the free ones in a single list threaded
 * through their own first bytes. When the list runs dry, a new chunk is fetched from the chunk
 * source or operator new[] and its elements are linked in. Chunks form a second list through their
 * trailers and go back in Purge, Clear or the destructor. Allocation, freeing, purging and walking
 * hold the pool's lock, and the helpers they call rely on it being held; the element size and the
 * source are set without it, before the pool is used.
 */
#include "base/memory/MemoryPool.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "base/math/MathUtil.h"
#include "base/memory/HashTable.h"
#include "base/memory/PointerCalcHash.h"

// Links and chunk trailers may sit at 4-byte boundaries (element + 4 is the
// aligned address), so they are read and written bytewise.
namespace {

template <typename T>
T* LoadPtr(const void* at) {
    T* p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

template <typename T>
void StorePtr(void* at, T* p) {
    std::memcpy(at, &p, sizeof p);
}

u8* Bytes(const void* p) { return static_cast<u8*>(const_cast<void*>(p)); }

}  // namespace

// Link and Chunk have no members: they only give the raw addresses distinct pointer types. A
// link's bytes are the next pointer while the element is free and belong to the user once it is
// handed out.
struct MemoryPool::Link {};
struct MemoryPool::Chunk {};

// Behind the kChunkBytes of elements the trailer holds the next chunk, then, 8 bytes on, the
// address the source returned, which can lie below the chunk's start.
static MemoryPool::Chunk* NextChunk(MemoryPool::Chunk* c) { return LoadPtr<MemoryPool::Chunk>(Bytes(c) + MemoryPool::kChunkBytes); }
static void SetNextChunk(MemoryPool::Chunk* c, MemoryPool::Chunk* n) { StorePtr(Bytes(c) + MemoryPool::kChunkBytes, n); }
static void* RawOf(MemoryPool::Chunk* c) { return LoadPtr<void>(Bytes(c) + MemoryPool::kChunkBytes + 8); }
static MemoryPool::Link* NextLink(MemoryPool::Link* l) { return LoadPtr<MemoryPool::Link>(l); }

MemoryPool::~MemoryPool() { Clear(); }

// Chunks are cut and counted by this size, so it must not change while the pool has chunks.
void MemoryPool::SetElementSize(unsigned size) { elementSize = size; }

// Only the pointer is kept: the source must outlive the pool's chunks, and the one that allocated
// them must still be set when they are released.
void MemoryPool::SetMemoryCallbacks(const ChunkSource* s) { source = s; }

void* MemoryPool::Alloc() {
    HeapLockScope scope(lock);
    if (freeList == nullptr && !GrowLocked()) {
        return nullptr;
    }
    Link* head = freeList;
    // The next link is read before the element leaves, because its user will overwrite those
    // bytes. The element is not cleared.
    freeList = NextLink(head);
    usedElements.fetch_add(1, std::memory_order_relaxed);
    return head;
}

void MemoryPool::Free(void* element) {
    if (element == nullptr) {
        return;
    }
    HeapLockScope scope(lock);
    // A pool without chunks has forgotten them: the element is not ours.
    if (chunks == nullptr) return;
    // The element goes to the front, so the last one freed is the first handed out again.
    StorePtr(element, freeList);
    freeList = static_cast<Link*>(element);
    usedElements.fetch_sub(1, std::memory_order_relaxed);
}

// Takes up to n elements under one lock and returns how many it got. With n = 8, three free links
// and no memory to grow, it returns 3 and leaves out[3] onwards untouched. Unlike Alloc, it does
// not change usedElements.
unsigned MemoryPool::AllocBatch(void** out, unsigned n) {
    HeapLockScope scope(lock);
    unsigned taken = 0;
    while (taken < n) {
        if (freeList == nullptr && !GrowLocked()) break;
        Link* head = freeList;
        freeList = NextLink(head);
        out[taken++] = head;
    }
    return taken;
}

// Tests neither for null nor for a pool without chunks, as Free does, so the caller must pass live
// elements of this pool. Given {A, B}, the list becomes B, A, then the old links.
void MemoryPool::FreeBatch(void* const* elements, unsigned n) {
    HeapLockScope scope(lock);
    for (unsigned i = 0; i < n; ++i) {
        StorePtr(elements[i], freeList);
        freeList = static_cast<Link*>(elements[i]);
    }
}

bool MemoryPool::Grow() {
    HeapLockScope scope(lock);
    return GrowLocked();
}

bool MemoryPool::GrowLocked() {
    unsigned count = ElementsPerChunk();
    // A free element must have room for its link, and a count of 0 would make count - 1 below
    // wrap.
    if (count == 0 || elementSize < sizeof(void*)) {
        return false;
    }
    // The source's allocate callback runs while the pool's lock is held.
    Chunk* chunk = AllocChunk();
    if (chunk == nullptr) {
        return false;
    }
    SetNextChunk(chunk, chunks);
    chunks = chunk;
    u8* first = Bytes(chunk);
    // Link the elements in address order; the last one ends the list (it takes
    // over the old free list, which is empty whenever Grow is needed).
    for (unsigned i = 0; i + 1 < count; ++i) {
        StorePtr(first + i * elementSize, reinterpret_cast<Link*>(first + (i + 1) * elementSize));
    }
    StorePtr(first + (count - 1) * elementSize, freeList);
    freeList = reinterpret_cast<Link*>(first);
    return true;
}

MemoryPool::Chunk* MemoryPool::AllocChunk() {
    bool pow2 = MathUtil::IsPowerOfTwo(elementSize);
    // The extra elementSize + 4 bytes leave room to move the start up to the alignment below,
    // which shifts it by less than elementSize.
    unsigned rawSize = pow2 ? elementSize + kChunkBytes + kChunkTrailer + 4 : kChunkBytes + kChunkTrailer;
    void* raw = nullptr;
    if (source != nullptr && source->allocate != nullptr) {
        raw = source->allocate(source->context, rawSize);
    } else {
        raw = ::operator new[](rawSize, std::nothrow);
    }
    if (raw == nullptr) {
        return nullptr;
    }
    u8* start = Bytes(raw);
    if (pow2) {
        // Places the start so that element + 4 is a multiple of the element size. For size 32 and
        // raw 0x1008: 0x100C rounds up to 0x1020, so the chunk starts at 0x101C, and steps of 32
        // keep the later elements aligned as well.
        std::uintptr_t a = reinterpret_cast<std::uintptr_t>(start) + 4;
        a = (a + elementSize - 1) & ~static_cast<std::uintptr_t>(elementSize - 1);
        start = reinterpret_cast<u8*>(a - 4);
    }
    Chunk* chunk = reinterpret_cast<Chunk*>(start);
    SetNextChunk(chunk, nullptr);
    StorePtr(start + kChunkBytes + 8, raw);
    return chunk;
}

void MemoryPool::FreeChunkRaw(void* raw) {
    // Each callback is tested on its own, so a source must supply both or neither for allocation
    // and release to match.
    if (source != nullptr && source->release != nullptr) {
        source->release(source->context, raw);
    } else {
        ::operator delete[](raw);
    }
}

// Does not unlink the chunk. The trailer goes with the memory, so callers must read NextChunk
// first.
void MemoryPool::FreeChunk(Chunk*& chunk) {
    if (chunk == nullptr) {
        return;
    }
    FreeChunkRaw(RawOf(chunk));
    chunk = nullptr;
}

void MemoryPool::Clear() {
    HeapLockScope scope(lock);
    Chunk* c = chunks;
    while (c != nullptr) {
        Chunk* next = NextChunk(c);
        FreeChunk(c);
        c = next;
    }
    chunks = nullptr;
    freeList = nullptr;
    usedElements.store(0, std::memory_order_relaxed);
}

// Drops the chunks without releasing them. Until the pool grows again, Free ignores elements
// handed out before.
void MemoryPool::Forget() {
    HeapLockScope scope(lock);
    chunks = nullptr;
    freeList = nullptr;
    usedElements.store(0, std::memory_order_relaxed);
}

unsigned MemoryPool::CountFreeLinksLocked() const {
    unsigned n = 0;
    for (Link* l = freeList; l != nullptr; l = NextLink(l)) {
        ++n;
    }
    return n;
}

bool MemoryPool::IsEmpty() {
    HeapLockScope scope(lock);
    unsigned numChunks = 0;
    for (Chunk* c = chunks; c != nullptr; c = NextChunk(c)) {
        ++numChunks;
    }
    // Counts links rather than reading usedElements, so elements taken by AllocBatch keep the pool
    // from being empty. Two chunks of 7 elements need 14 links.
    return numChunks == 0 || CountFreeLinksLocked() == numChunks * ElementsPerChunk();
}

unsigned MemoryPool::GetNumChunks() {
    HeapLockScope scope(lock);
    unsigned n = 0;
    for (Chunk* c = chunks; c != nullptr; c = NextChunk(c)) {
        ++n;
    }
    return n;
}

MemoryPool::Chunk* MemoryPool::GetChunkOfLink(Link* link) {
    u8* p = Bytes(link);
    for (Chunk* c = chunks; c != nullptr; c = NextChunk(c)) {
        if (p >= Bytes(c) && p < Bytes(c) + kChunkBytes) {
            return c;
        }
    }
    return nullptr;
}

// Returns the length of the free list and adds the links per chunk to the table's existing counts.
// Once the table is full, links of further chunks count only in the result.
unsigned MemoryPool::GetNumberOfFreeLinks(FreeLinkTable& table) {
    HeapLockScope scope(lock);
    unsigned n = 0;
    for (Link* l = freeList; l != nullptr; l = NextLink(l)) {
        ++n;
        Chunk* c = GetChunkOfLink(l);
        if (c == nullptr) {
            continue;
        }
        if (table.Contains(c)) {
            ++table[c];
        } else if (!table.IsFull()) {
            table.Add(c, 1);
        }
    }
    return n;
}

void MemoryPool::Purge(PurgeResult* result) {
    HeapLockScope scope(lock);
    const unsigned perChunk = ElementsPerChunk();
    unsigned before = 0;
    for (Chunk* c = chunks; c != nullptr; c = NextChunk(c)) {
        ++before;
    }
    unsigned freed = 0;
    // The counting table lives on the stack and holds at most 512 slots, i.e.
    // 102 chunks at the 5x load limit; longer chunk lists are purged in windows
    // of that many chunks so that no pool is left unpurged.
    constexpr unsigned kMaxSlots = 512;
    constexpr unsigned kWindow = kMaxSlots / 5;
    using Table = FreeLinkTable;
    Table::Node slots[kMaxSlots];

    Chunk* windowPrev = nullptr;  // chunk before the window; null: the window starts the list
    // The head is looked up afresh each time, since a purge of the first window may have replaced
    // it.
    auto firstOf = [&](Chunk* prev) { return prev == nullptr ? chunks : NextChunk(prev); };
    auto setNext = [&](Chunk* prev, Chunk* next) {
        if (prev == nullptr) chunks = next; else SetNextChunk(prev, next);
    };
    // With perChunk 0, a chunk without links would compare as wholly free and be released.
    while (perChunk != 0 && firstOf(windowPrev) != nullptr) {
        Chunk* windowChunks[kWindow];
        unsigned n = 0;
        for (Chunk* c = firstOf(windowPrev); c != nullptr && n < kWindow; c = NextChunk(c)) {
            windowChunks[n++] = c;
        }
        // The smallest power of two that is at least 5n: 3 chunks give 16 slots, 102 give 512.
        unsigned slotCount = 1;
        while (slotCount < 5 * n) slotCount <<= 1;
        if (slotCount > kMaxSlots) slotCount = kMaxSlots;
        Table table(static_cast<unsigned short>(slotCount), slots);
        for (unsigned i = 0; i < n; ++i) {
            // Entering the chunks with 0 gives those without a free link an entry too, for the
            // lookups below.
            table.Add(windowChunks[i], 0);
        }
        auto chunkOf = [&](Link* l) -> Chunk* {
            u8* p = Bytes(l);
            for (unsigned i = 0; i < n; ++i) {
                if (p >= Bytes(windowChunks[i]) && p < Bytes(windowChunks[i]) + kChunkBytes) return windowChunks[i];
            }
            // Null marks an element of a chunk outside this window; its link is kept.
            return nullptr;
        };
        for (Link* l = freeList; l != nullptr; l = NextLink(l)) {
            if (Chunk* c = chunkOf(l)) ++table[c];
        }
        // Rebuild the free list, in its order, without the elements of wholly free chunks.
        Link* kept = nullptr;
        Link* last = nullptr;
        for (Link* l = freeList; l != nullptr;) {
            Link* next = NextLink(l);
            Chunk* c = chunkOf(l);
            // With 7 elements per chunk, a chunk with 7 links loses them all here, while one with
            // 6 still has an element out and keeps its links.
            if (c == nullptr || table[c] != perChunk) {
                StorePtr(l, static_cast<Link*>(nullptr));
                if (last != nullptr) StorePtr(last, l); else kept = l;
                last = l;
            }
            l = next;
        }
        // Must come before the chunks are released, because the old list runs through their
        // memory.
        freeList = kept;
        // Unlink and free the wholly free chunks of this window.
        Chunk* prev = windowPrev;
        for (unsigned i = 0; i < n; ++i) {
            Chunk* c = windowChunks[i];
            if (table[c] == perChunk) {
                setNext(prev, NextChunk(c));
                FreeChunk(c);
                ++freed;
            } else {
                prev = c;
            }
        }
        // The next window starts after the last chunk kept. If the whole window was freed,
        // windowPrev stays put, but the list is shorter, so the loop still ends.
        windowPrev = prev;
    }
    if (result != nullptr) {
        result->freedChunks = freed;
        result->chunksBefore = before;
    }
}

// Both callbacks run under the pool's lock, and a false answer from either ends the whole walk.
// The totals then cover only what was accepted before it.
void MemoryPool::WalkAllocations(WalkCallback onChunk, WalkCallback onElement, void* user, unsigned* chunkBytes, unsigned* usedBytes) {
    HeapLockScope scope(lock);
    if (chunkBytes != nullptr) *chunkBytes = 0;
    if (usedBytes != nullptr) *usedBytes = 0;
    const unsigned perChunk = ElementsPerChunk();
    for (Chunk* c = chunks; c != nullptr; c = NextChunk(c)) {
        if (onChunk != nullptr && !onChunk(c, kChunkBytes, user)) {
            return;
        }
        if (chunkBytes != nullptr) *chunkBytes += kChunkBytes;
        // One pass over the free list per chunk marks its free elements.
        u8 isFree[kChunkBytes / 8] = {};
        for (Link* l = freeList; l != nullptr; l = NextLink(l)) {
            u8* p = Bytes(l);
            if (p >= Bytes(c) && p < Bytes(c) + kChunkBytes) {
                // The index fits because GrowLocked refuses elements smaller than a pointer, so a
                // chunk has at most kChunkBytes / 8 of them.
                isFree[(p - Bytes(c)) / elementSize] = 1;
            }
        }
        for (unsigned i = 0; i < perChunk; ++i) {
            if (isFree[i]) continue;
            // The callback gets the element's start, not the aligned address 4 bytes further on.
            if (onElement != nullptr && !onElement(Bytes(c) + i * elementSize, elementSize, user)) {
                return;
            }
            if (usedBytes != nullptr) *usedBytes += elementSize;
        }
    }
}
