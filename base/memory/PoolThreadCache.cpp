#include "base/memory/PoolThreadCache.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/memory/Heap.h"
#include "platform/os/OSMemory.h"

namespace {

std::atomic<Heap*> gHeap{nullptr};

using ThreadCacheData = PoolThreadCache::ThreadData;

// Every thread's cache that holds or may hold elements.
constinit std::mutex gRegistryLock;
ThreadCacheData* gRegistry = nullptr;

// With a process-wide barrier the owner's side of busy takes no locked
// instruction: the owner stores busy, then reads stop; a flush from another
// thread stores stop, runs the barrier (a full fence in every thread), then
// reads busy. One of the two sees the other's store, so either the owner
// steps back or the flush waits. Without the barrier (or under the thread
// sanitizer, which cannot see it) both sides take busy by exchange.
// Set before the cache's heap is published; fixed for the process.
std::atomic<bool> gAsymmetric{false};

void SpinUntil(std::atomic<bool>& flag, bool value) {
    while (flag.load(std::memory_order_acquire) != value) std::this_thread::yield();
}

void TakeByExchange(std::atomic<bool>& busy) {
    while (busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

// The owning thread's hold on its own cache.
class OwnerHold {
public:
    explicit OwnerHold(ThreadCacheData& t) : cache(t) {
        if (!gAsymmetric.load(std::memory_order_relaxed)) {
            TakeByExchange(cache.busy);
            return;
        }
        for (;;) {
            cache.busy.store(true, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (!cache.stop.load(std::memory_order_acquire)) return;
            cache.busy.store(false, std::memory_order_release);
            SpinUntil(cache.stop, false);
        }
    }
    ~OwnerHold() { cache.busy.store(false, std::memory_order_release); }
    OwnerHold(const OwnerHold&) = delete;
    OwnerHold& operator=(const OwnerHold&) = delete;

private:
    ThreadCacheData& cache;
};

// Another thread's hold on t (a flush); the caller holds gRegistryLock, so
// there is one such hold at a time.
class FlusherHold {
public:
    explicit FlusherHold(ThreadCacheData& t) : cache(t) {
        if (!gAsymmetric.load(std::memory_order_relaxed)) {
            TakeByExchange(cache.busy);
            return;
        }
        cache.stop.store(true, std::memory_order_relaxed);
        OSProcessBarrier();
        SpinUntil(cache.busy, false);
    }
    ~FlusherHold() {
        if (!gAsymmetric.load(std::memory_order_relaxed)) {
            cache.busy.store(false, std::memory_order_release);
        } else {
            cache.stop.store(false, std::memory_order_release);
        }
    }
    FlusherHold(const FlusherHold&) = delete;
    FlusherHold& operator=(const FlusherHold&) = delete;

private:
    ThreadCacheData& cache;
};

unsigned PoolIndexOfClass(unsigned c) { return PoolThreadCache::PoolIndexOfClass(c); }

// Returns every element of t to its pool and folds t's counts into the pools';
// the caller holds gRegistryLock (so that the statistics never see a count in
// both places) and t.busy.
void FlushHeld(ThreadCacheData& t) {
    Heap* heap = t.heap.load(std::memory_order_relaxed);
    if (heap == nullptr) return;
    for (unsigned c = 0; c < PoolThreadCache::kClasses; ++c) {
        MemoryPool& pool = heap->GetPool(PoolIndexOfClass(c));
        if (t.count[c] != 0) pool.FreeBatch(t.items[c], t.count[c]);
        t.count[c] = 0;
        if (s32 used = t.used[c].load(std::memory_order_relaxed); used != 0) {
            pool.AddUsedElements(used);
            t.used[c].store(0, std::memory_order_relaxed);
        }
    }
    t.heap.store(nullptr, std::memory_order_relaxed);
}

}  // namespace

constinit thread_local PoolThreadCache::ThreadData PoolThreadCache::tCache{};
constinit std::atomic<Heap*> PoolThreadCache::fastHeap{nullptr};

// The thread-exit flush of the calling thread's cache.
struct PoolThreadCacheExit {
    ~PoolThreadCacheExit() { PoolThreadCache::FinishThread(); }
};

namespace {

void RegisterExitFlush(ThreadCacheData& t) {
    thread_local PoolThreadCacheExit flush;
    (void)flush;
    std::lock_guard<std::mutex> registry(gRegistryLock);
    t.next = gRegistry;
    t.previous = nullptr;
    if (gRegistry != nullptr) gRegistry->previous = &t;
    gRegistry = &t;
    t.registered = true;
    t.ready = !t.finished;
}

}  // namespace

void PoolThreadCache::FinishThread() {
    ThreadCacheData& t = tCache;
    std::lock_guard<std::mutex> registry(gRegistryLock);
    {
        OwnerHold hold(t);
        FlushHeld(t);
        t.finished = true;
        t.ready = false;
    }
    if (t.previous != nullptr) t.previous->next = t.next;
    if (t.next != nullptr) t.next->previous = t.previous;
    if (gRegistry == &t) gRegistry = t.next;
    t.previous = t.next = nullptr;
}

void PoolThreadCache::SetHeap(Heap* heap) {
    fastHeap.store(nullptr, std::memory_order_release);
    FlushAll();
#if !defined(__SANITIZE_THREAD__)
    if (heap != nullptr && !gAsymmetric.load(std::memory_order_relaxed) && gHeap.load() == nullptr &&
        OSEnableProcessBarrier()) {
        gAsymmetric.store(true, std::memory_order_relaxed);
    }
#endif
    gHeap.store(heap, std::memory_order_release);
    fastHeap.store(gAsymmetric.load(std::memory_order_relaxed) ? heap : nullptr, std::memory_order_release);
}

Heap* PoolThreadCache::GetHeap() { return gHeap.load(std::memory_order_acquire); }

void* PoolThreadCache::Alloc(unsigned elementSize) {
    Heap* heap = gHeap.load(std::memory_order_acquire);
    if (heap == nullptr) return nullptr;
    ThreadCacheData& t = tCache;
    if (t.finished) return heap->MemPoolAlloc(elementSize);
    if (!t.registered) RegisterExitFlush(t);
    OwnerHold hold(t);
    Heap* owner = t.heap.load(std::memory_order_relaxed);
    if (owner != nullptr && owner != heap) return heap->MemPoolAlloc(elementSize);
    unsigned c = static_cast<unsigned>(std::countr_zero(elementSize)) - 3;
    unsigned index = PoolIndexOfClass(c);
    if (t.count[c] == 0) {
        if (owner == nullptr) t.heap.store(heap, std::memory_order_relaxed);
        t.count[c] = heap->GetPool(index).AllocBatch(t.items[c], kBatch);
        if (t.count[c] == 0) return nullptr;
    }
    u8* element = static_cast<u8*>(t.items[c][--t.count[c]]);
    Count(t.used[c], 1);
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
    if (!t.registered) RegisterExitFlush(t);
    OwnerHold hold(t);
    if (Heap* owner = t.heap.load(std::memory_order_relaxed); owner != heap) {
        if (owner != nullptr) return false;
        t.heap.store(heap, std::memory_order_relaxed);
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
    Count(t.used[c], -1);
    return true;
}

void PoolThreadCache::Flush() {
    ThreadCacheData& t = tCache;
    std::lock_guard<std::mutex> registry(gRegistryLock);
    OwnerHold hold(t);
    FlushHeld(t);
}

void PoolThreadCache::AddThreadCounts(const Heap* heap, s64 (&counts)[kClasses]) {
    std::lock_guard<std::mutex> registry(gRegistryLock);
    // Every thread whose counts can be non-zero registered before counting.
    for (ThreadCacheData* t = gRegistry; t != nullptr; t = t->next) {
        if (t->heap.load(std::memory_order_relaxed) != heap) continue;
        for (unsigned c = 0; c < kClasses; ++c) counts[c] += t->used[c].load(std::memory_order_relaxed);
    }
}

void PoolThreadCache::FlushAll() {
    std::lock_guard<std::mutex> registry(gRegistryLock);
    {
        // The calling thread's, registered or not.
        OwnerHold hold(tCache);
        FlushHeld(tCache);
    }
    for (ThreadCacheData* t = gRegistry; t != nullptr; t = t->next) {
        if (t == &tCache) continue;
        FlusherHold hold(*t);
        FlushHeld(*t);
    }
}
