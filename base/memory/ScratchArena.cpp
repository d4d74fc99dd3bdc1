#include "base/memory/ScratchArena.h"

#include <algorithm>

#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"

constinit thread_local bool ScratchArena::active = false;
constinit thread_local bool ScratchArena::open = false;

namespace {

// The heap the calling thread's default requests go to: its override of
// type 0, else type 0's heap; null when the heaps do not serve them.
Heap* CurrentDefaultHeap() {
#if defined(HALC_HEAP_ASAN)
    return nullptr;
#else
    if (!HeapManager::IsRunning() || !MemoryHint::IsDefault()) return nullptr;
    const int index = HeapManager::GetHeapTypeIndex(0);
    if (index < 0) return nullptr;
    if (HeapManager::UserHeaps* user = HeapManager::GetUserHeaps()) {
        if (user->functions[index].allocate != nullptr) return nullptr;
        if (user->heaps[index] != nullptr) return user->heaps[index];
    }
    return HeapManager::GetHeap(0);
#endif
}

// The heap the calling thread's requests of type go to: its override, else
// the type's heap; null when the heaps do not serve them.
Heap* HeapOfType(unsigned type) {
#if defined(HALC_HEAP_ASAN)
    (void)type;
    return nullptr;
#else
    if (!HeapManager::IsRunning()) return nullptr;
    const int index = HeapManager::GetHeapTypeIndex(type);
    if (index < 0) return nullptr;
    if (HeapManager::UserHeaps* user = HeapManager::GetUserHeaps()) {
        if (user->heaps[index] != nullptr) return user->heaps[index];
        if (user->functions[index].allocate != nullptr) return nullptr;
    }
    return HeapManager::GetHeap(type);
#endif
}

// Bytes of the heap's block not given out as tree blocks.
u64 FreeTreeBytes(const Heap& heap) {
    const u64 total = heap.GetTotalSize();
    const u64 used = heap.GetUsedTreeBytes();
    return used < total ? total - used : 0;
}

// True when the heap (none: no heap to judge) serves bytes and keeps its reserve.
bool HasRoomBesideReserve(const Heap* heap, u64 bytes) {
    if (heap == nullptr) return true;
    const u64 free = FreeTreeBytes(*heap);
    return free >= bytes && free - bytes >= ScratchArena::ReserveOf(*heap);
}

}  // namespace

ScratchArena::ScratchArena(u64 limit) {
    Heap* source = CurrentDefaultHeap();
    if (source == nullptr || HeapManager::GetUserHeaps() == nullptr || open) return;
    const u64 reserve = ReserveOf(*source);
    // The block's own header and alignment come out of the room too.
    constexpr u64 kBlockOverhead = 128;
    const u64 free = FreeTreeBytes(*source);
    if (free <= reserve + kBlockOverhead) return;
    unsigned total = 0, used = 0, largest = 0;
    source->GetStatistics(total, used, largest);
    u64 size = std::min({limit, free - reserve - kBlockOverhead, u64(0xFFFF0000u)});
    // The largest free block, once the heap has laid out its block (a heap
    // that has served nothing yet counts none).
    if (largest != 0) size = std::min(size, u64(largest > kBlockOverhead ? largest - kBlockOverhead : 0));
    size &= ~u64(63);
    if (size < 4096) return;
    block = MemoryAllocation::TryAlloc(size, 64);
    if (block == nullptr) return;
    // The object lives in the thread's storage, never in a heap.
    static thread_local Heap threadScratch("SCRATCH", nullptr, 0);
    heap = &threadScratch;
    heap->Assign(block, unsigned(size));
    heap->Init();
    open = true;
}

ScratchArena::~ScratchArena() {
    if (block == nullptr) return;
    heap->Exit(Heap::IgnoreLeaks);
    MemoryAllocation::FreeInline(block);
    block = nullptr;
    heap = nullptr;
    open = false;
}

bool ScratchArena::Enter() {
    if (block == nullptr || active) return false;
    HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
    const int index = HeapManager::GetHeapTypeIndex(0);
    outerHeap = user->heaps[index];
    outerCount = user->count;
    user->heaps[index] = heap;
    if (user->count <= u32(index)) user->count = u32(index) + 1;
    active = true;
    return true;
}

void ScratchArena::Leave() {
    HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
    user->heaps[HeapManager::GetHeapTypeIndex(0)] = outerHeap;
    user->count = outerCount;
    active = false;
}

bool ScratchArena::DefaultHeapHasRoom(u64 bytes) { return HasRoomBesideReserve(CurrentDefaultHeap(), bytes); }

bool ScratchArena::HeapHasRoom(unsigned heapType, u64 bytes) { return HasRoomBesideReserve(HeapOfType(heapType), bytes); }

