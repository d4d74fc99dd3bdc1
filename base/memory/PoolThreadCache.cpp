#include "base/memory/PoolThreadCache.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/memory/Heap.h"

namespace {

std::atomic<Heap*> gHeap{nullptr};

// Constant-initialised and trivially destructible: thread_local access needs
// no guard.
struct ThreadCacheData {
    void* items[PoolThreadCache::kClasses][PoolThreadCache::kCapacity];
    u32 count[PoolThreadCache::kClasses];
    Heap* heap;       // heap the items belong to
    bool registered;  // the thread-exit flush is registered
    bool finished;    // the thread is ending: no more caching
    // Held by the owning thread while it uses its items, and by FlushAll while
    // it empties them; the owner meets it taken only during a purge.
    std::atomic<bool> busy;
    ThreadCacheData* previous;  // the registry's links, under gRegistryLock
    ThreadCacheData* next;
};
thread_local ThreadCacheData tCache;

// Every thread's cache that holds or may hold elements.
constinit std::mutex gRegistryLock;
ThreadCacheData* gRegistry = nullptr;

class Holding {
public:
    explicit Holding(ThreadCacheData& t) : cache(t) {
        while (cache.busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Holding() { cache.busy.store(false, std::memory_order_release); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    ThreadCacheData& cache;
};

unsigned PoolIndexOfClass(unsigned c) { return (8u << c) / 8 - 1; }

// Returns every element of t to its pool; the caller holds t.busy.
void FlushHeld(ThreadCacheData& t) {
    if (t.heap == nullptr) return;
    for (unsigned c = 0; c < PoolThreadCache::kClasses; ++c) {
        if (t.count[c] != 0) {
            MemoryPool& pool = t.heap->GetPool(PoolIndexOfClass(c));
            pool.AddUsedElements(s32(t.count[c]));  // FreeBatch counts them off again
            pool.FreeBatch(t.items[c], t.count[c]);
        }
        t.count[c] = 0;
    }
    t.heap = nullptr;
}

struct ThreadExitFlush {
    ~ThreadExitFlush() {
        ThreadCacheData& t = tCache;
        std::lock_guard<std::mutex> registry(gRegistryLock);
        {
            Holding hold(t);
            FlushHeld(t);
            t.finished = true;
        }
        if (t.previous != nullptr) t.previous->next = t.next;
        if (t.next != nullptr) t.next->previous = t.previous;
        if (gRegistry == &t) gRegistry = t.next;
        t.previous = t.next = nullptr;
    }
};

void RegisterExitFlush() {
    thread_local ThreadExitFlush flush;
    (void)flush;
    ThreadCacheData& t = tCache;
    std::lock_guard<std::mutex> registry(gRegistryLock);
    t.next = gRegistry;
    t.previous = nullptr;
    if (gRegistry != nullptr) gRegistry->previous = &t;
    gRegistry = &t;
    t.registered = true;
}

}  // namespace

void PoolThreadCache::SetHeap(Heap* heap) {
    FlushAll();
    gHeap.store(heap, std::memory_order_release);
}

Heap* PoolThreadCache::GetHeap() { return gHeap.load(std::memory_order_acquire); }

void* PoolThreadCache::Alloc(unsigned elementSize) {
    Heap* heap = gHeap.load(std::memory_order_acquire);
    if (heap == nullptr) return nullptr;
    ThreadCacheData& t = tCache;
    if (t.finished) return heap->MemPoolAlloc(elementSize);
    if (!t.registered) RegisterExitFlush();
    Holding hold(t);
    if (t.heap != nullptr && t.heap != heap) return heap->MemPoolAlloc(elementSize);
    unsigned c = static_cast<unsigned>(std::countr_zero(elementSize)) - 3;
    unsigned index = PoolIndexOfClass(c);
    MemoryPool& pool = heap->GetPool(index);
    if (t.count[c] == 0) {
        t.heap = heap;
        t.count[c] = pool.AllocBatch(t.items[c], kBatch);
        if (t.count[c] == 0) return nullptr;
        pool.AddUsedElements(-s32(t.count[c]));  // cached elements are free
    }
    u8* element = static_cast<u8*>(t.items[c][--t.count[c]]);
    pool.AddUsedElements(1);
    u32 tag = heap->GetPoolTag(index);
    std::memcpy(element, &tag, sizeof tag);
    return element + 4;
}

bool PoolThreadCache::Free(void* p) {
    Heap* heap = gHeap.load(std::memory_order_acquire);
    ThreadCacheData& t = tCache;
    if (heap == nullptr || t.finished || !heap->ContainsAddress(p)) return false;
    u8* element = static_cast<u8*>(p) - 4;
    u32 word;
    std::memcpy(&word, element, sizeof word);
    u32 index = word - heap->GetPoolTag(0);
    // Only the power-of-two pools (index 0, 1, 3, 7, 15, 31) are cached.
    if (index >= Heap::kNumPools || ((index + 1) & index) != 0) return false;
    unsigned c = static_cast<unsigned>(std::countr_zero(index + 1));
    if (!t.registered) RegisterExitFlush();
    Holding hold(t);
    if (t.heap != heap) {
        if (t.heap != nullptr) return false;
        t.heap = heap;
    }
    MemoryPool& pool = heap->GetPool(index);
    if (t.count[c] == kCapacity) {
        // Return the older half in one step.
        pool.AddUsedElements(s32(kBatch));  // FreeBatch counts them off again
        pool.FreeBatch(t.items[c], kBatch);
        std::memmove(t.items[c], t.items[c] + kBatch, (kCapacity - kBatch) * sizeof(void*));
        t.count[c] = kCapacity - kBatch;
    }
    u32 none = 0;
    std::memcpy(element, &none, sizeof none);  // a second free no longer matches the tag
    t.items[c][t.count[c]++] = element;
    pool.AddUsedElements(-1);
    return true;
}

void PoolThreadCache::Flush() {
    ThreadCacheData& t = tCache;
    Holding hold(t);
    FlushHeld(t);
}

void PoolThreadCache::FlushAll() {
    Flush();  // the calling thread's, registered or not
    std::lock_guard<std::mutex> registry(gRegistryLock);
    for (ThreadCacheData* t = gRegistry; t != nullptr; t = t->next) {
        Holding hold(*t);
        FlushHeld(*t);
    }
}
