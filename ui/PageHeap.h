#pragma once
// A block of equal pages handed out from a stack: the middleware's page
// allocator. Constant time both ways; the last page returned is the next one
// handed out. Not locked: the hooks take veskPageMutex around it.
#include <cstdint>
#include <vector>

namespace CVesk::ExtFunc {

class PageHeap {
public:
    // The block (aligned to pageSize) with every page pushed in ascending
    // order, so the first pages handed out are at the top of the block.
    PageHeap(std::uint32_t size, std::uint32_t pageSize);
    ~PageHeap();
    PageHeap(const PageHeap&) = delete;
    PageHeap& operator=(const PageHeap&) = delete;

    // Null once every page is out: the stack is never read below its bottom.
    void* Alloc();
    // Ignores null and anything that is not a page of this block, and a page
    // that is already free (a second push would hand it out twice).
    void Free(void* page);

    bool Contains(const void* p) const;
    std::uint32_t GetPageCount() const { return pageCount; }
    std::uint32_t GetPageSize() const { return pageSize; }
    std::uint32_t GetFreeCount() const { return std::uint32_t(freePages.size()); }
    // Most pages out at once since the start.
    std::uint32_t GetPeakPagesInUse() const { return peakInUse; }

private:
    std::uint8_t* block = nullptr;
    std::vector<void*> freePages;  // the stack; its capacity is the page count
    std::vector<bool> isFree;      // by page index
    std::uint32_t pageCount = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t peakInUse = 0;
};

}  // namespace CVesk::ExtFunc
