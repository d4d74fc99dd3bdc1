#include "tools/halctool/HostMemory.h"

#include <bit>
#include <cstdlib>

#include "base/memory/HeapManager.h"

namespace {

// Aligned as the heaps align (at least 16); null when the host has no room,
// which the allocation loop reports as for any heap.
void* HostAllocate(unsigned long size, unsigned alignment) {
    const std::size_t align = alignment < 16 ? 16 : std::bit_ceil(std::size_t(alignment));
    if (align == 16) return std::malloc(size == 0 ? 1 : size);
    if (size > std::size_t(-1) - align) return nullptr;
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

// Fallback the same type: a request the host cannot serve is not retried in
// the console's heaps.
HostMemory::HostMemory() : hint(Register(), Register()) {}

void HostMemory::Enter() {
    const unsigned type = Register();
    MemoryHint::PushHeap(type, type);
}

void HostMemory::Leave() { MemoryHint::PopHeap(); }

unsigned HostMemory::Register() {
    // No ownership callbacks: the free path hands memory no heap owns to the
    // C library, and the table's fast owner search stays on.
    static const bool registered = [] {
        HeapManager::HeapFunctions functions;
        functions.allocate = &HostAllocate;
        return HeapManager::DoAddHeapType(kType, nullptr, functions);
    }();
    // A full table leaves the work on the default heap, as before.
    return registered ? kType : 0;
}
