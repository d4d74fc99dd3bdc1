#pragma once
// Engine-wide record of which engine pages belong to pool managers, so that
// one free call can tell pool objects from heap blocks. Bits are set and
// cleared under the lock and read without it.
//
// Host addresses are 64-bit: instead of one flat bitmap of the 32-bit space,
// each 4 GiB window in use gets a leaf of 2^32 / page size bits (16 KB for
// 32 KB pages), made through the allocation hook when first needed and kept
// until Destructor(). Every 64-bit address has its own bit; addresses that
// differ only above bit 32 never share one.
#include <atomic>
#include <cstdint>

#include "ui_middleware/PoolAllocator.h"
#include "ui_middleware/gear/BlockingLock.h"

namespace vesk {

class PoolAllocator::PageMarker {
public:
    // Null while the engine is stopped.
    static PageMarker* ms_instance;
    // Windows a marker can hold (each 4 GiB of address space).
    static constexpr unsigned kMaxWindows = 64;

    PageMarker() = default;
    ~PageMarker() { Destructor(); }
    PageMarker(const PageMarker&) = delete;
    PageMarker& operator=(const PageMarker&) = delete;

    // Ready to mark pages of the configured size when the page hook is set;
    // otherwise nothing is ever marked.
    void Constructor();
    // Frees the leaves.
    void Destructor();

    bool HasBitmap() const { return m_enabled; }
    // Whether the engine page of address is marked; lock-free.
    bool IsMarked(const void* address) const;
    // False when the page's window cannot get a leaf.
    bool Mark(const void* page);
    void Unmark(const void* page);

private:
    struct Window {
        std::atomic<std::uint64_t> index{0};  // address >> 32
        std::atomic<std::atomic<std::uint32_t>*> bits{nullptr};
    };

    std::atomic<std::uint32_t>* Leaf(std::uint64_t window) const;

    VeskGear::BlockingLock m_lock;
    bool m_enabled = false;
    unsigned m_pageShift = 0;
    std::uint32_t m_leafWords = 0;
    std::atomic<unsigned> m_windowCount{0};
    Window m_windows[kMaxWindows];
};

}  // namespace vesk
