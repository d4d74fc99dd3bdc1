/*
 * Supplies the pools with 4096-byte sub-pages cut from engine pages and keeps the list of pools.
 * Free sub-pages of all engine pages share one doubly linked list, taken from the head and
 * returned to the tail. The first sub-page of each engine page counts how many of that page's
 * sub-pages are on the list; when all are, the page is unlinked, unmarked and given back.
 * TakeFreeSubPage leaves lowering that count to PoolAllocator::TakeSubPage, while ReturnSubPage
 * raises it itself.
 */
#include "ui_middleware/PoolAllocatorManager.h"

#include <cassert>
#include <new>

#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/gear/OutOfMemory.h"

namespace vesk {

namespace {

using SubPage = PoolAllocator::SubPage;

struct FixedPool {
    unsigned long size;
    unsigned long alignment;
};
constexpr FixedPool kFixedPools[PoolAllocator::Manager::kFixedPoolCount] = {
    {8, 8}, {16, 16}, {32, 16}, {48, 16}, {64, 16}, {80, 16},
};

SubPage* SubPageAt(std::uintptr_t address) {
    return reinterpret_cast<SubPage*>(address);
}

}  // namespace

const char PoolAllocator::Manager::ms_smallObjectPoolName[] = "SmallObject";

// A page size of 65536 gives 16 sub-pages per page. Page bases are found by masking with
// ms_pageSize - 1, so the size must be a power of two and must not change while pages are held.
PoolAllocator::Manager::Manager(Player* player)
    : m_player(player), m_subPagesPerPage(EngineConfig::ms_pageSize >> 12), m_pools(DefaultContainerInterface(player)) {
    bool pools = EngineConfig::HasPageAllocHook();
    for (const FixedPool& fixed : kFixedPools) {
        // Null entries hold the six places, since GetClassPool() counts on class pools starting at
        // index kFixedPoolCount.
        m_pools.PushBack(pools ? NewPool(fixed.size, fixed.alignment, ms_smallObjectPoolName, nullptr) : nullptr);
    }
}

PoolAllocator::Manager::~Manager() {
    for (std::uint32_t i = 0; i < m_pools.Size(); ++i) {
        // Destroying a pool hands no sub-pages back, as PoolAllocator has no destructor that would
        // do so.
        DefaultContainerInterface().Destroy(m_pools.At<PoolAllocator*>(i));
    }
    m_pools.Clear();
}

PoolAllocator* PoolAllocator::Manager::NewPool(unsigned long size, unsigned long alignment, const char* name,
                                               Player* player) {
    void* memory = VeskGear::Private::Checked(
        MemAllocStub::AllocAligned(sizeof(PoolAllocator), 8, player, nullptr, 0), sizeof(PoolAllocator));
    return new (memory) PoolAllocator(this, size, alignment, name);
}

// Null means either an index past the end or a fixed entry made without the page hook.
PoolAllocator* PoolAllocator::Manager::GetPool(unsigned long index) const {
    return index < m_pools.Size() ? m_pools.At<PoolAllocator*>(index) : nullptr;
}

PoolAllocator* PoolAllocator::Manager::GetClassPool(const char* name, unsigned long size, unsigned long alignment) {
    if (!EngineConfig::HasPageAllocHook()) return nullptr;
    for (std::uint32_t i = kFixedPoolCount; i < m_pools.Size(); ++i) {
        PoolAllocator* pool = m_pools.At<PoolAllocator*>(i);
        // This compares addresses, not text: equal names stored at two addresses get two pools.
        if (pool->GetName() == name) return pool;
    }
    // At least one object, as the pool stores it, must fit a sub-page after
    // its header.
    bool alignmentOk = alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= kSubPageSize;
    unsigned long stored = size < sizeof(void*) ? sizeof(void*) : size;
    if (alignmentOk) stored = (stored + alignment - 1) & ~(alignment - 1);
    // The size is tested on its own because rounding up a huge value could wrap to a small one.
    // For alignment 8 the limit is 4096 - 40 = 4056: size 4050 is stored as 4056 and fits once,
    // while 4057 becomes 4064 and is refused. Alignment 4096 leaves no room after the header, so
    // it is refused for any size.
    if (!alignmentOk || size > kSubPageSize || stored > kSubPageSize - HeaderSize(alignment)) {
        assert(!"class pool object does not fit a sub-page");
        return nullptr;
    }
    PoolAllocator* pool = NewPool(size, alignment, name, m_player);
    m_pools.PushBack(pool);
    return pool;
}

bool PoolAllocator::Manager::AddPage() {
    void* page = EngineConfig::ms_pageAllocFunction(m_player);
    if (page == nullptr) return false;
    const std::uintptr_t pageSize = EngineConfig::ms_pageSize;
    const auto base = reinterpret_cast<std::uintptr_t>(page);
    PageMarker* marker = PageMarker::ms_instance;
    // A page that is not aligned to its size, or that cannot be marked, could
    // never be recognised on free: it goes straight back.
    if ((base & (pageSize - 1)) != 0 || marker == nullptr || !marker->Mark(page)) {
        EngineConfig::ms_pageFreeFunction(page, m_player);
        return false;
    }
    for (std::uint32_t i = 0; i < m_subPagesPerPage; ++i) {
        SubPage* s = SubPageAt(base + i * kSubPageSize);
        s->owner = nullptr;
        s->freeList = nullptr;
        s->freeCount = 0;
        s->pageFreeCount = 0;
        s->next = nullptr;
        s->prev = m_freeTail;
        if (m_freeTail != nullptr) m_freeTail->next = s; else m_freeHead = s;
        m_freeTail = s;
    }
    // Set after the loop, which zeroes this field in every sub-page, the first included.
    SubPageAt(base)->pageFreeCount = m_subPagesPerPage;
    return true;
}

PoolAllocator::SubPage* PoolAllocator::Manager::TakeFreeSubPage() {
    if (m_freeHead == nullptr && !AddPage()) return nullptr;
    SubPage* s = m_freeHead;
    m_freeHead = s->next;
    if (m_freeHead != nullptr) m_freeHead->prev = nullptr; else m_freeTail = nullptr;
    s->next = s->prev = nullptr;
    return s;
}

void PoolAllocator::Manager::ReturnSubPage(SubPage* s) {
    // Linked before the count is tested, so that the loop below can unlink every sub-page of the
    // engine page in the same way.
    s->next = nullptr;
    s->prev = m_freeTail;
    if (m_freeTail != nullptr) m_freeTail->next = s; else m_freeHead = s;
    m_freeTail = s;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(s) & ~(std::uintptr_t(EngineConfig::ms_pageSize) - 1);
    SubPage* first = SubPageAt(base);
    // With 16 sub-pages the count goes from 15 to 16 when the last one comes back; a lower count
    // keeps the page.
    if (++first->pageFreeCount != m_subPagesPerPage) return;
    // The whole engine page is free: take its sub-pages out and give it back.
    for (std::uint32_t i = 0; i < m_subPagesPerPage; ++i) {
        SubPage* sub = SubPageAt(base + i * kSubPageSize);
        // List neighbours may belong to other engine pages, so the sub-pages are unlinked one by
        // one.
        if (sub->prev != nullptr) sub->prev->next = sub->next; else m_freeHead = sub->next;
        if (sub->next != nullptr) sub->next->prev = sub->prev; else m_freeTail = sub->prev;
    }
    // Unmarked while the page is still held, because once freed its address may be handed out
    // again.
    if (PageMarker::ms_instance != nullptr) PageMarker::ms_instance->Unmark(reinterpret_cast<void*>(base));
    EngineConfig::ms_pageFreeFunction(reinterpret_cast<void*>(base), m_player);
}

}  // namespace vesk
