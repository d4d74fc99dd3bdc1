#include "ui/ExtFunc.h"

#include <bit>
#include <cstring>

#include "base/memory/Heap.h"
#include "base/threads/Mutex.h"
#include "ui/PageHeap.h"
#include "ui/VeskHeap.h"

namespace CVesk::ExtFunc {

namespace {

// Each thread keeps a few freed pool elements per power-of-two class (8 to
// 256 bytes) and hands them out again without taking the pool's lock: the
// middleware frees and allocates the same small sizes many times a frame.
// A cached element's tag word is cleared, so a second free of it is ignored
// as for any freed element; the thread's exit returns its elements.
constexpr unsigned kExtFuncCacheClasses = 6;
constexpr unsigned kExtFuncCacheDepth = 32;

// Plain data, so that reaching it costs no initialisation check; the
// flusher below is made on a thread's first cached free.
struct ExtFuncThreadCache {
    void* items[kExtFuncCacheClasses][kExtFuncCacheDepth];
    std::uint32_t tags[kExtFuncCacheClasses];
    unsigned count[kExtFuncCacheClasses];
    Heap* heap;
};

constinit thread_local ExtFuncThreadCache tExtFuncCache{};

struct ExtFuncCacheFlusher {
    ~ExtFuncCacheFlusher() {
        ExtFuncThreadCache& cache = tExtFuncCache;
        for (unsigned c = 0; c < kExtFuncCacheClasses; ++c) {
            while (cache.count[c] > 0) {
                void* p = cache.items[c][--cache.count[c]];
                std::memcpy(static_cast<std::uint8_t*>(p) - 4, &cache.tags[c], sizeof cache.tags[c]);
                cache.heap->Free(p);
            }
        }
        cache.heap = nullptr;
    }
    bool armed = false;
};

thread_local ExtFuncCacheFlusher tExtFuncCacheFlusher;

// Cache index of a power-of-two request of 8 to 256 bytes.
unsigned ExtFuncCacheIndex(std::uint64_t request) { return unsigned(std::countr_zero(request)) - 3; }

}  // namespace

Mutex& veskPageMutex() {
    static Mutex mutex;
    return mutex;
}

void* VeskExternMemAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player* player,
                         const vesk::Engine::AllocInfo& info) {
    (void)player;
    (void)info;
    Heap* heap = veskHeap().GetHeap();
    // The smallest power of two above size + 3: a pool element keeps its
    // first 4 bytes for the pool's tag.
    const std::uint64_t wide = std::uint64_t(size) + 3;
    const std::uint64_t sizeClass = std::uint64_t(1) << std::bit_width(wide);
    const std::uint64_t request = sizeClass > alignment ? sizeClass : alignment;
    if (request <= Heap::kSmallBlockMax && heap->ArePoolsEnabled()) {
        if (std::has_single_bit(request) && request >= 8) {
            ExtFuncThreadCache& cache = tExtFuncCache;
            const unsigned c = ExtFuncCacheIndex(request);
            if (cache.count[c] > 0) {
                void* p = cache.items[c][--cache.count[c]];
                std::memcpy(static_cast<std::uint8_t*>(p) - 4, &cache.tags[c], sizeof cache.tags[c]);
                return p;
            }
        }
        return heap->MemPoolAlloc(unsigned(request));
    }
    return heap->TreeAllocAligned(size, alignment);
}

void VeskExternMemFree(void* p) {
    Heap* heap = veskHeap().GetHeap();
    if (p == nullptr || !heap->Owns(p)) return;
    std::uint32_t tag;
    std::memcpy(&tag, static_cast<std::uint8_t*>(p) - 4, sizeof tag);
    // Pool elements of the power-of-two sizes go to this thread's cache.
    const std::uint32_t index = tag - heap->GetPoolTag(0);
    const std::uint32_t element = 8 * (index + 1);
    if (index < Heap::kNumPools && std::has_single_bit(element)) {
        ExtFuncThreadCache& cache = tExtFuncCache;
        const unsigned c = ExtFuncCacheIndex(element);
        if (cache.count[c] < kExtFuncCacheDepth) {
            if (cache.heap == nullptr) {
                tExtFuncCacheFlusher.armed = true;  // its destructor empties the cache
                cache.heap = heap;
            }
            cache.tags[c] = tag;
            const std::uint32_t cleared = 0;
            std::memcpy(static_cast<std::uint8_t*>(p) - 4, &cleared, sizeof cleared);
            cache.items[c][cache.count[c]++] = p;
            return;
        }
    }
    heap->FreeOwned(p);
}

void VeskExternAssert(const char* expression, const char* file, const char* function, std::int32_t line) {
    (void)expression;
    (void)file;
    (void)function;
    (void)line;
}

void VeskExternLog(vesk::Engine::LogChannel channel, const char* text) {
    (void)channel;
    (void)text;
}

void* VeskExternPageAlloc(vesk::Player* player) {
    (void)player;
    PageHeap* pages = veskHeap().GetPageHeap();
    Mutex& mutex = veskPageMutex();
    mutex.Lock();
    void* page = pages->Alloc();
    mutex.Unlock();
    return page;
}

void VeskExternPageFree(void* page, vesk::Player* player) {
    (void)player;
    PageHeap* pages = veskHeap().GetPageHeap();
    Mutex& mutex = veskPageMutex();
    mutex.Lock();
    pages->Free(page);
    mutex.Unlock();
}

}  // namespace CVesk::ExtFunc
