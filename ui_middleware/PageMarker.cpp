/*
 * Keeps one bit per engine page, found in two steps: the upper 32 bits of the address pick a
 * window, and the lower 32 bits divided by the page size pick a bit in its leaf. Constructor sets
 * the geometry that the other methods compute with, so it comes before the first Mark. Readers
 * walk the window list without the lock, relying on an entry being filled before the count that
 * exposes it goes up.
 */
#include "ui_middleware/PageMarker.h"

#include <bit>
#include <new>

#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/gear/AutoLock.h"

namespace vesk {

PoolAllocator::PageMarker* PoolAllocator::PageMarker::ms_instance = nullptr;

namespace {
using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;
constexpr unsigned kWindowShift = 32;
}  // namespace

void PoolAllocator::PageMarker::Constructor() {
    Guard hold(m_lock);
    if (!EngineConfig::HasPageAllocHook()) return;
    // Counting trailing zeros gives the logarithm only for a power of two: a page size of 32768
    // gives 15.
    m_pageShift = unsigned(std::countr_zero(EngineConfig::ms_pageSize));
    // 2^32 / page size bits per window, at least one word.
    std::uint64_t bits = (std::uint64_t(1) << kWindowShift) >> m_pageShift;
    // A shift of 15 leaves 131072 bits, so 4096 words. Pages above 128 MB leave fewer than 32 bits
    // and still need one word.
    m_leafWords = bits >= 32 ? std::uint32_t(bits / 32) : 1;
    m_enabled = true;
}

void PoolAllocator::PageMarker::Destructor() {
    Guard hold(m_lock);
    unsigned count = m_windowCount.load();
    for (unsigned i = 0; i < count; ++i) {
        MemAllocStub::Free(m_windows[i].bits.load());
        m_windows[i].bits.store(nullptr);
        m_windows[i].index.store(0);
    }
    m_windowCount.store(0);
    m_enabled = false;
}

std::atomic<std::uint32_t>* PoolAllocator::PageMarker::Leaf(std::uint64_t window) const {
    // Pairs with the release store in Mark: entries below this count are already filled, so
    // relaxed loads are enough for them.
    unsigned count = m_windowCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < count; ++i) {
        if (m_windows[i].index.load(std::memory_order_relaxed) == window) {
            return m_windows[i].bits.load(std::memory_order_relaxed);
        }
    }
    return nullptr;
}

bool PoolAllocator::PageMarker::IsMarked(const void* address) const {
    if (!m_enabled) return false;
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::atomic<std::uint32_t>* leaf = Leaf(std::uint64_t(a) >> kWindowShift);
    if (leaf == nullptr) return false;
    // The cast drops the window part. With 32 KB pages, 0x100018000 leaves 0x18000, which is bit 3
    // of word 0; so does each address up to 0x10001FFFF.
    std::uint32_t bit = std::uint32_t(a) >> m_pageShift;
    return (leaf[bit / 32].load(std::memory_order_acquire) & (1u << (bit % 32))) != 0;
}

bool PoolAllocator::PageMarker::Mark(const void* page) {
    Guard hold(m_lock);
    if (!m_enabled) return false;
    const auto a = reinterpret_cast<std::uintptr_t>(page);
    const std::uint64_t window = std::uint64_t(a) >> kWindowShift;
    std::atomic<std::uint32_t>* leaf = Leaf(window);
    if (leaf == nullptr) {
        unsigned count = m_windowCount.load();
        if (count == kMaxWindows) return false;
        unsigned long bytes = m_leafWords * sizeof(std::atomic<std::uint32_t>);
        void* memory = MemAllocStub::AllocAligned(bytes, 8, nullptr, nullptr, 0);
        if (memory == nullptr) return false;
        leaf = static_cast<std::atomic<std::uint32_t>*>(memory);
        // The memory is raw, and the words must be zero before the entry is published, or leftover
        // contents would read as marked pages.
        for (std::uint32_t i = 0; i < m_leafWords; ++i) new (leaf + i) std::atomic<std::uint32_t>(0);
        m_windows[count].index.store(window, std::memory_order_relaxed);
        m_windows[count].bits.store(leaf, std::memory_order_relaxed);
        m_windowCount.store(count + 1, std::memory_order_release);  // publishes the entry
    }
    std::uint32_t bit = std::uint32_t(a) >> m_pageShift;
    // Marks are not counted: a page marked twice is cleared by one Unmark.
    leaf[bit / 32].fetch_or(1u << (bit % 32), std::memory_order_release);
    return true;
}

void PoolAllocator::PageMarker::Unmark(const void* page) {
    Guard hold(m_lock);
    const auto a = reinterpret_cast<std::uintptr_t>(page);
    std::atomic<std::uint32_t>* leaf = Leaf(std::uint64_t(a) >> kWindowShift);
    // Without a leaf no page of this window is marked. This also covers a marker that was not
    // enabled, whose window list is empty.
    if (leaf == nullptr) return;
    std::uint32_t bit = std::uint32_t(a) >> m_pageShift;
    leaf[bit / 32].fetch_and(~(1u << (bit % 32)), std::memory_order_release);
}

}  // namespace vesk
