/*
 * Routes the middleware's memory requests to the UI's heap and its page heap. Small blocks go to
 * pools and larger ones to the tree, yet both return through the same Free. Pages take a separate
 * path, with one mutex around each Alloc and Free.
 */
#include "ui/ExtFunc.h"

#include <bit>

#include "base/memory/Heap.h"
#include "base/threads/Mutex.h"
#include "ui/PageHeap.h"
#include "ui/VeskHeap.h"

namespace CVesk::ExtFunc {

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
    // Size 12 gives 15 and a class of 16; size 13 gives 16 and a class of 32. The sum is 64 bits
    // wide because a size near the 32-bit limit would otherwise wrap to a tiny class.
    const std::uint64_t sizeClass = std::uint64_t(1) << std::bit_width(wide);
    const std::uint64_t request = sizeClass > alignment ? sizeClass : alignment;
    if (request <= Heap::kSmallBlockMax && heap->ArePoolsEnabled()) return heap->MemPoolAlloc(unsigned(request));
    // The tree gets the size as asked for, not the rounded one.
    return heap->TreeAllocAligned(size, alignment);
}

void VeskExternMemFree(void* p) { veskHeap().GetHeap()->Free(p); }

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
