#pragma once
// A player's pools: six fixed small-object pools (8 to 80 bytes) and class
// pools found by name pointer, plus the free sub-pages shared by them. Engine
// pages come from the page hook when a pool needs a sub-page and the free
// list is empty, and go back as soon as all their sub-pages are free.
#include <cstdint>

#include "ui_middleware/PoolAllocator.h"
#include "ui_middleware/gear/BaseVectorUtil.h"

namespace vesk {

class PoolAllocator::Manager {
public:
    static constexpr unsigned kFixedPoolCount = 6;
    // The name of all six fixed pools.
    static const char ms_smallObjectPoolName[];

    // With the page hook: the six fixed pools; without: six null entries.
    explicit Manager(Player* player);
    // Frees the pool objects and the list; pages still held belong to
    // objects that were never freed.
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // The pool of that name pointer (the first request fixes size and
    // alignment); null without the page hook, and for an object that does not
    // fit a sub-page or an alignment that is not a power of two up to 4096.
    PoolAllocator* GetClassPool(const char* name, unsigned long size, unsigned long alignment);

    // Entry index of the list: 0 the 8-byte pool, 1-5 the 16- to 80-byte
    // pools, then class pools in creation order.
    PoolAllocator* GetPool(unsigned long index) const;
    std::uint32_t GetPoolCount() const { return m_pools.Size(); }
    Player* GetPlayer() const { return m_player; }
    std::uint32_t GetSubPagesPerPage() const { return m_subPagesPerPage; }
    SubPage* GetFreeHead() const { return m_freeHead; }

private:
    friend class PoolAllocator;

    // Obtains an engine page and appends its sub-pages to the free list.
    bool AddPage();
    SubPage* TakeFreeSubPage();
    void ReturnSubPage(SubPage* subPage);
    PoolAllocator* NewPool(unsigned long size, unsigned long alignment, const char* name, Player* player);

    Player* m_player;
    std::uint32_t m_subPagesPerPage;
    SubPage* m_freeHead = nullptr;
    SubPage* m_freeTail = nullptr;
    VeskGear::BaseVectorUtil<> m_pools;
};

}  // namespace vesk
