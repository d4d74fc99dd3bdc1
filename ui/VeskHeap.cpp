/*
 * Lays the heap over one allocated block and registers it by type. Teardown runs in reverse, so
 * the type is unregistered before the heap goes and the block outlives the heap using it.
 */
#include "ui/VeskHeap.h"

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "ui/ExtFunc.h"
#include "ui/PageHeap.h"

namespace CVesk::ExtFunc {

VeskHeap::VeskHeap() {
    block = new std::uint8_t[kHeapSize];
    heap = new Heap("Vesk", block, kHeapSize);
    heap->EnableMemoryPools(true);
    heap->Init();
    HeapManager::AddHeapType(kHeapType, heap);
    pageHeap = new PageHeap(kPageHeapSize, AllocPageSize);
}

VeskHeap::~VeskHeap() {
    delete pageHeap;
    HeapManager::RemoveHeapType(kHeapType);
    heap->Exit(Heap::IgnoreLeaks);
    delete heap;
    delete[] block;
}

VeskHeap& veskHeap() {
    static VeskHeap instance;
    return instance;
}

}  // namespace CVesk::ExtFunc
