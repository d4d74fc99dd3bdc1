// The heap "Sonder": 2 MB from MEM2, made before main, through which every
// block of the Sonder runtime goes once the worker installs the hooks.
#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemoryHint.h"
#include "sound/CSound_SonderInterface.h"

namespace CSound {
namespace {

constexpr unsigned SonderHeapSize = 2097152;
constexpr unsigned SonderHeapType = 5;

}  // namespace

SonderHeap::SonderHeap() {
    const MemoryHint hint(1, 0);
    m_pMemory = new unsigned char[SonderHeapSize];
    m_pHeap = new Heap("Sonder", m_pMemory, SonderHeapSize);
    m_pHeap->Init();
    HeapManager::AddHeapType(SonderHeapType, m_pHeap);
}

SonderHeap::~SonderHeap() {
    HeapManager::RemoveHeapType(SonderHeapType);
    delete m_pHeap;
    delete[] m_pMemory;
}

SonderHeap sonderHeap;

unsigned SonderMallocClass(unsigned size) {
    // The pool element also holds the heap's 4-byte tag.
    if (size > 252) return 0;
    unsigned blockClass = 16;
    while (blockClass < size + 4u) blockClass <<= 1;
    return blockClass;
}

void* SonderMalloc(unsigned size) {
    Heap* heap = sonderHeap.m_pHeap;
    const unsigned blockClass = SonderMallocClass(size);
    if (blockClass != 0 && heap->ArePoolsEnabled()) return heap->MemPoolAlloc(blockClass);
    return heap->TreeAllocAligned(size, 16);
}

void SonderFree(void* block) {
    if (block != nullptr) sonderHeap.m_pHeap->Free(block);
}

void SonderLog(char*, int) {}

}  // namespace CSound
