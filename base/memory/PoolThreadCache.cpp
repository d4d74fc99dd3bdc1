#include "base/memory/PoolThreadCache.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "base/memory/Heap.h"

namespace {

std::atomic<Heap*> gHeap{nullptr};

// Trivially constructible and destructible: thread_local access needs no guard.
struct ThreadCacheData {
    void* items[PoolThreadCache::kClasses][PoolThreadCache::kCapacity];
    u32 count[PoolThreadCache::kClasses];
    Heap* heap;       // heap the items belong to
    bool registered;  // the thread-exit flush is registered
    bool finished;    // the thread is ending: no more caching
};
thread_local ThreadCacheData tCache;

struct ThreadExitFlush {
    ~ThreadExitFlush() {
        PoolThreadCache::Flush();
        tCache.finished = true;
    }
};

unsigned PoolIndexOfClass(unsigned c) { return (8u << c) / 8 - 1; }

void RegisterExitFlush() {
    thread_local ThreadExitFlush flush;
    (void)flush;
    tCache.registered = true;
}

}  // namespace

void PoolThreadCache::SetHeap(Heap* heap) {
    Flush();
    gHeap.store(heap, std::memory_order_release);
}

Heap* PoolThreadCache::GetHeap() { return gHeap.load(std::memory_order_acquire); }

void* PoolThreadCache::Alloc(unsigned elementSize) {
    Heap* heap = gHeap.load(std::memory_order_acquire);
    if (heap == nullptr) return nullptr;
    ThreadCacheData& t = tCache;
    if (t.finished || (t.heap != nullptr && t.heap != heap)) return heap->MemPoolAlloc(elementSize);
    unsigned c = static_cast<unsigned>(std::countr_zero(elementSize)) - 3;
    unsigned index = PoolIndexOfClass(c);
    if (t.count[c] == 0) {
        if (!t.registered) RegisterExitFlush();
        t.heap = heap;
        t.count[c] = heap->GetPool(index).AllocBatch(t.items[c], kBatch);
        if (t.count[c] == 0) return nullptr;
    }
    u8* element = static_cast<u8*>(t.items[c][--t.count[c]]);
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
    if (t.heap != heap) {
        if (t.heap != nullptr) return false;
        if (!t.registered) RegisterExitFlush();
        t.heap = heap;
    }
    if (t.count[c] == kCapacity) {
        // Return the older half in one step.
        heap->GetPool(index).FreeBatch(t.items[c], kBatch);
        std::memmove(t.items[c], t.items[c] + kBatch, (kCapacity - kBatch) * sizeof(void*));
        t.count[c] = kCapacity - kBatch;
    }
    u32 none = 0;
    std::memcpy(element, &none, sizeof none);  // a second free no longer matches the tag
    t.items[c][t.count[c]++] = element;
    return true;
}

void PoolThreadCache::Flush() {
    ThreadCacheData& t = tCache;
    if (t.heap == nullptr) return;
    for (unsigned c = 0; c < kClasses; ++c) {
        if (t.count[c] != 0) t.heap->GetPool(PoolIndexOfClass(c)).FreeBatch(t.items[c], t.count[c]);
        t.count[c] = 0;
    }
    t.heap = nullptr;
}
