/*
 * Cuts one aligned block into equal pages and lends them from a stack, the last page returned
 * going out first. isFree mirrors the stack so that Free can recognise a page already returned.
 * Nothing here locks; callers on several threads must.
 */
#include "ui/PageHeap.h"

#include <new>

namespace CVesk::ExtFunc {

PageHeap::PageHeap(std::uint32_t size, std::uint32_t pageSize_) : pageSize(pageSize_) {
    // Rounded down: 100000 bytes in pages of 32768 give 3 pages, and the last 1696 bytes stay
    // unused.
    pageCount = pageSize != 0 ? size / pageSize : 0;
    block = new (std::align_val_t(pageSize != 0 ? pageSize : 1)) std::uint8_t[size];
    freePages.reserve(pageCount);
    isFree.assign(pageCount, true);
    for (std::uint32_t i = 0; i < pageCount; ++i) freePages.push_back(block + std::size_t(i) * pageSize);
}

// The alignment must equal the one used for the allocation.
PageHeap::~PageHeap() { ::operator delete[](block, std::align_val_t(pageSize != 0 ? pageSize : 1)); }

void* PageHeap::Alloc() {
    if (freePages.empty()) return nullptr;
    void* page = freePages.back();
    freePages.pop_back();
    isFree[std::size_t((static_cast<std::uint8_t*>(page) - block) / pageSize)] = false;
    const std::uint32_t inUse = pageCount - std::uint32_t(freePages.size());
    if (inUse > peakInUse) peakInUse = inUse;
    return page;
}

void PageHeap::Free(void* page) {
    if (!Contains(page)) return;
    const std::size_t offset = std::size_t(static_cast<std::uint8_t*>(page) - block);
    // A page size of 0 cannot reach this division: with no pages, Contains is false.
    if (offset % pageSize != 0) return;
    const std::size_t index = offset / pageSize;
    if (isFree[index]) return;
    isFree[index] = true;
    freePages.push_back(page);
}

bool PageHeap::Contains(const void* p) const {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return p != nullptr && b >= block && b < block + std::size_t(pageCount) * pageSize;
}

}  // namespace CVesk::ExtFunc
