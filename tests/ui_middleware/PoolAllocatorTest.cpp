/*
 * Checks how pools carve 4096-byte sub-pages into fixed-size objects, how a manager shares engine
 * pages among its pools, and how the page marker tells pool addresses from others. An allocation
 * without a free slot takes a sub-page, and with no free sub-page left it asks the page hook for a
 * page and marks it; the last free travels the same path back. PageHooks stands in for the page
 * supplier and records both directions, so tests can count requests and returns. The engine's page
 * settings, the current PageHooks and the marker instance are static, so fixtures must not
 * overlap, and hooks must be installed before a marker is constructed.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/PoolAllocator.h"
#include "ui_middleware/PoolAllocatorManager.h"

namespace {

using vesk::PoolAllocator;
using Manager = PoolAllocator::Manager;
using PageMarker = PoolAllocator::PageMarker;
using SubPage = PoolAllocator::SubPage;

// This is also the span of one marker window: addresses that differ by a multiple of it have the
// same low 32 bits.
constexpr std::uintptr_t kFourGiB = std::uintptr_t(1) << 32;

// Engine pages from one reserved range far above 4 GiB, aligned to the page
// size; every call recorded.
class PageHooks {
public:
    PageHooks(std::uint32_t pageSize, std::size_t pages) : m_pageSize(pageSize) {
        // The hooks are plain function pointers without a context argument, so they find their
        // object through this static; only one PageHooks may exist at a time.
        s_current = this;
        vesk::EngineConfig::SetPageAllocHook(pageSize, &Alloc, &Free);
        if (pages == 0) return;  // the hooks only, for the marker
        // One page more than needed leaves room to round the start up to a page boundary. With 64
        // pages of 32768 bytes this reserves 65 * 32768 = 2129920 bytes.
        m_length = std::size_t(pageSize) * (pages + 1);
        // Without MAP_FIXED the address is only a wish, which the kernel may decline; tests that
        // depend on high addresses therefore compare against kFourGiB themselves.
        void* hint = reinterpret_cast<void*>(std::uintptr_t(0x300000000000ull));
        m_region = mmap(hint, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        EXPECT_NE(m_region, MAP_FAILED);
        // Rounds up to the page size, a power of two: 0x300000001000 with 0x8000-byte pages gives
        // 0x300000008000. The mask is widened before it is inverted, since a 32-bit inversion
        // would clear the upper half of the address.
        auto first = (reinterpret_cast<std::uintptr_t>(m_region) + pageSize - 1) & ~std::uintptr_t(pageSize - 1);
        // Pushed from the highest page down, so that taking from the back hands out the lowest
        // address first.
        for (std::size_t i = pages; i-- > 0;) m_free.push_back(reinterpret_cast<void*>(first + i * pageSize));
    }
    ~PageHooks() {
        // Later tests in the same process must find no page hook; PoolWithoutPageHook relies on
        // these settings being cleared.
        vesk::EngineConfig::ms_pageSize = 0;
        vesk::EngineConfig::ms_pageAllocFunction = nullptr;
        vesk::EngineConfig::ms_pageFreeFunction = nullptr;
        if (m_length != 0) munmap(m_region, m_length);
        s_current = nullptr;
    }

    // One entry for each request, including those answered with null or with the misaligned page,
    // so its size counts how often the hook was asked.
    std::vector<vesk::Player*> allocPlayers;
    std::vector<std::pair<void*, vesk::Player*>> freed;
    // Pages taken from the region and not yet returned; the misaligned page is never entered here.
    std::set<void*> live;
    // While set, Alloc answers null but still records the request. A pending misaligned page takes
    // precedence over it.
    bool fail = false;
    void* misaligned = nullptr;  // handed out once when set

    static void* Alloc(vesk::Player* player) {
        PageHooks* self = s_current;
        self->allocPlayers.push_back(player);
        if (self->misaligned != nullptr) {
            void* page = self->misaligned;
            self->misaligned = nullptr;
            return page;
        }
        if (self->fail || self->m_free.empty()) return nullptr;
        void* page = self->m_free.back();
        self->m_free.pop_back();
        self->live.insert(page);
        return page;
    }
    static void Free(void* page, vesk::Player* player) {
        PageHooks* self = s_current;
        self->freed.emplace_back(page, player);
        // Only a page that was live becomes available again. A returned misaligned page, or one
        // freed twice, is recorded in freed but never enters the free list.
        if (self->live.erase(page) == 1) self->m_free.push_back(page);
    }

private:
    std::uint32_t m_pageSize;
    std::size_t m_length = 0;
    void* m_region = nullptr;
    std::vector<void*> m_free;
    static inline PageHooks* s_current = nullptr;
};

// The engine as its start will set it up: hooks, page hook, page marker.
class PoolTest : public testing::Test {
protected:
    explicit PoolTest(std::uint32_t pageSize = 32768) : m_pages(pageSize, 64) {
        // The marker is set up here and not in the initializer list, because both hook sets must
        // already be in place: its bitmap depends on the page size and its leaves come from the
        // memory hook.
        m_marker.Constructor();
        PageMarker::ms_instance = &m_marker;
    }
    ~PoolTest() override {
        PageMarker::ms_instance = nullptr;
        // Runs before the members are destroyed, so the leaves are still given back through the
        // memory hooks that supplied them.
        m_marker.Destructor();
    }

    // Declared first and therefore destroyed last, after the page hooks and the marker.
    vesk_test::MemoryHooks m_memory;
    PageHooks m_pages;
    PageMarker m_marker;
    // A made-up address that serves as an identity: the tests compare it with the player the hooks
    // receive.
    vesk::Player* const m_player = reinterpret_cast<vesk::Player*>(std::uintptr_t(0x5000));
};

// With 4096-byte pages an engine page is exactly one sub-page, so there are no sibling sub-pages
// to keep a page alive.
class SmallPageTest : public PoolTest {
protected:
    SmallPageTest() : PoolTest(4096) {}
};

TEST_F(PoolTest, FixedPoolsAndTheirSubPageCounts) {
    Manager manager(m_player);
    ASSERT_EQ(manager.GetPoolCount(), 6u);
    EXPECT_EQ(manager.GetSubPagesPerPage(), 8u);
    const std::uint32_t sizes[] = {8, 16, 32, 48, 64, 80};
    const std::uint32_t headers[] = {40, 48, 48, 48, 48, 48};
    const std::uint32_t perSubPage[] = {507, 253, 126, 84, 63, 50};
    // The count is the room behind the header divided by the object size, rounded down: (4096 -
    // 40) / 8 = 507, (4096 - 48) / 80 = 50. The pools after the first have a 48-byte header
    // because their objects are 16-byte aligned.
    for (unsigned i = 0; i < 6; ++i) {
        PoolAllocator* pool = manager.GetPool(i);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetObjectSize(), sizes[i]);
        EXPECT_EQ(pool->GetHeaderSize(), headers[i]);
        EXPECT_EQ(pool->GetObjectsPerSubPage(), perSubPage[i]);
        EXPECT_EQ(pool->GetName(), Manager::ms_smallObjectPoolName);
    }
    EXPECT_STREQ(Manager::ms_smallObjectPoolName, "SmallObject");
    // Pool objects come from the hook, engine-wide.
    for (const vesk_test::AllocCall& call : m_memory.calls) {
        // Calls are told apart by size alone. The six fixed pools carry no player, in contrast to
        // class pools, which are allocated for the manager's player.
        if (call.size == sizeof(PoolAllocator)) {
            EXPECT_EQ(call.player, nullptr);
        }
    }
    // 40 is already a multiple of 4 and of 8; for an alignment of 16 it is rounded up to 48.
    EXPECT_EQ(PoolAllocator::HeaderSize(4), 40u);
    EXPECT_EQ(PoolAllocator::HeaderSize(8), 40u);
    EXPECT_EQ(PoolAllocator::HeaderSize(16), 48u);
    EXPECT_TRUE(m_pages.allocPlayers.empty());  // no page until an object is asked for
}

TEST_F(PoolTest, OneMoreThanASubPageHoldsUsesASecondSubPage) {
    Manager manager(m_player);
    PoolAllocator* pool = manager.GetPool(0);
    std::vector<void*> objects;
    // 507 objects fill the first sub-page, and the 508th forces a second one, which is left with
    // 506 free.
    for (int i = 0; i < 508; ++i) {
        void* p = pool->Alloc();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(p), kFourGiB);
        objects.push_back(p);
    }
    SubPage* first = PoolAllocator::SubPageOf(objects[0]);
    for (int i = 0; i < 507; ++i) EXPECT_EQ(PoolAllocator::SubPageOf(objects[i]), first);
    SubPage* second = PoolAllocator::SubPageOf(objects[507]);
    EXPECT_NE(second, first);
    EXPECT_EQ(pool->GetFullHead(), first);
    EXPECT_EQ(first->freeCount, 0u);
    EXPECT_EQ(first->owner, pool);
    EXPECT_EQ(pool->GetPartialHead(), second);
    EXPECT_EQ(second->freeCount, 506u);
    // One engine page, asked for with the manager's player; two of its
    // eight sub-pages taken.
    ASSERT_EQ(m_pages.allocPlayers.size(), 1u);
    EXPECT_EQ(m_pages.allocPlayers[0], m_player);
    // The count of free sub-pages is kept in the header at the start of the engine page, so the
    // page address itself is read as a SubPage: 8 - 2 = 6.
    EXPECT_EQ(reinterpret_cast<SubPage*>(*m_pages.live.begin())->pageFreeCount, 6u);
    // A set drops duplicates, so equal sizes prove that no address was handed out twice.
    EXPECT_EQ(std::set<void*>(objects.begin(), objects.end()).size(), objects.size());
    for (void* p : objects) pool->Free(p);
    EXPECT_EQ(m_pages.freed.size(), 1u);
}

TEST_F(PoolTest, AFullSubPageGoesBehindTheOneBeingConsumed) {
    Manager manager(m_player);
    PoolAllocator* pool = manager.GetPool(5);  // 50 per sub-page
    std::vector<void*> objects;
    // 50 objects fill the first sub-page and 10 go to the second, which is then the only partial
    // one.
    for (int i = 0; i < 60; ++i) objects.push_back(pool->Alloc());
    SubPage* first = PoolAllocator::SubPageOf(objects[0]);
    SubPage* second = PoolAllocator::SubPageOf(objects[59]);
    // The freed slot moves its sub-page from the full list to the tail of the partial list, while
    // allocation continues from the head.
    pool->Free(objects[3]);
    EXPECT_EQ(pool->GetPartialHead(), second);
    EXPECT_EQ(pool->GetPartialTail(), first);
    EXPECT_EQ(pool->GetFullHead(), nullptr);
    // The next objects still come from the newest sub-page.
    void* next = pool->Alloc();
    EXPECT_EQ(PoolAllocator::SubPageOf(next), second);
    // The freed object is reused once the newest sub-page is full.
    std::vector<void*> more;
    // The second sub-page now holds 11 objects, so 39 more fill it. The 40th has to come from the
    // first sub-page, whose only free slot is objects[3].
    for (int i = 0; i < 40; ++i) more.push_back(pool->Alloc());
    EXPECT_EQ(std::count(more.begin(), more.end(), objects[3]), 1);
}

TEST_F(PoolTest, TheLastFreeReturnsThePageAndClearsItsMark) {
    Manager manager(m_player);
    PoolAllocator* pool = manager.GetPool(4);  // 64-byte objects, 63 per sub-page
    std::vector<void*> objects;
    // 63 * 8 = 504 objects use up all eight sub-pages of one page; the extra one opens a second
    // page.
    for (int i = 0; i < 63 * 8 + 1; ++i) objects.push_back(pool->Alloc());
    ASSERT_EQ(m_pages.allocPlayers.size(), 2u);
    void* firstPage = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(objects[0]) & ~std::uintptr_t(32767));
    EXPECT_TRUE(m_marker.IsMarked(firstPage));
    // Object 100 lies in the second sub-page (100 / 63 = 1), which shows that the mark answers for
    // the whole engine page and not just its first sub-page.
    EXPECT_TRUE(m_marker.IsMarked(objects[100]));
    for (int i = 0; i < 63 * 8; ++i) pool->Free(objects[i]);
    ASSERT_EQ(m_pages.freed.size(), 1u);
    EXPECT_EQ(m_pages.freed[0].first, firstPage);
    EXPECT_EQ(m_pages.freed[0].second, m_player);
    EXPECT_FALSE(m_marker.IsMarked(firstPage));
    EXPECT_TRUE(m_marker.IsMarked(objects.back()));
    pool->Free(objects.back());
    EXPECT_EQ(m_pages.freed.size(), 2u);
    EXPECT_TRUE(m_pages.live.empty());
    // No empty page is held in reserve, so the allocation below must go to the hook a third time.
    EXPECT_EQ(manager.GetFreeHead(), nullptr);
    // The next allocation asks the hook again.
    void* again = pool->Alloc();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(m_pages.allocPlayers.size(), 3u);
    pool->Free(again);
}

TEST_F(SmallPageTest, WithSubPageSizedPagesAnEmptiedSubPageGoesStraightBack) {
    Manager manager(m_player);
    EXPECT_EQ(manager.GetSubPagesPerPage(), 1u);
    PoolAllocator* pool = manager.GetPool(1);
    void* a = pool->Alloc();
    void* b = pool->Alloc();
    pool->Free(a);
    // b still occupies the sub-page, so the page has to stay; only the free of b empties it.
    EXPECT_TRUE(m_pages.freed.empty());
    pool->Free(b);
    ASSERT_EQ(m_pages.freed.size(), 1u);
    EXPECT_EQ(m_pages.freed[0].first, PoolAllocator::SubPageOf(a));
    // The address is only looked up in the marker, not read, since its page has already gone back.
    EXPECT_FALSE(m_marker.IsMarked(a));
}

TEST_F(PoolTest, ClassPoolsAreFoundByNamePointer) {
    Manager manager(m_player);
    static const char kScriptThread[] = "ScriptThread";
    static const char kSObject[] = "SObject";
    // Same text as kSObject but a separate array with its own address. The lookup compares
    // addresses, so this name gets a pool of its own.
    static const char kSObjectCopy[] = "SObject";
    PoolAllocator* threads = manager.GetClassPool(kScriptThread, 384, 8);
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->GetObjectSize(), 384u);
    EXPECT_EQ(threads->GetObjectsPerSubPage(), (4096u - 40u) / 384u);
    // A later request under the same name returns the existing pool and ignores its size and
    // alignment.
    EXPECT_EQ(manager.GetClassPool(kScriptThread, 16, 16), threads);  // the first request fixed the size
    PoolAllocator* objects = manager.GetClassPool(kSObject, 232, 4);
    EXPECT_EQ(objects->GetObjectsPerSubPage(), (4096u - 40u) / 232u);
    EXPECT_NE(manager.GetClassPool(kSObjectCopy, 232, 4), objects);
    // Six fixed pools plus one for each of the three distinct name addresses. Class pools are
    // numbered after the fixed ones, so the first has index 6.
    EXPECT_EQ(manager.GetPoolCount(), 9u);
    // Objects smaller than a pointer still hold the free-list link.
    static const char kTiny[] = "Tiny";
    EXPECT_EQ(manager.GetClassPool(kTiny, 2, 4)->GetObjectSize(), 8u);
    EXPECT_EQ(manager.GetPool(6), threads);
    EXPECT_EQ(manager.GetPool(100), nullptr);
    // Class pool objects are the player's memory.
    EXPECT_EQ(m_memory.calls.back().player, m_player);
    // Objects of both classes share the manager's pages.
    void* t = threads->Alloc();
    void* o = objects->Alloc();
    EXPECT_EQ(PoolAllocator::SubPageOf(t)->owner, threads);
    EXPECT_EQ(PoolAllocator::SubPageOf(o)->owner, objects);
    EXPECT_EQ(m_pages.allocPlayers.size(), 1u);
    threads->Free(t);
    objects->Free(o);
}

TEST_F(PoolTest, ClassPoolThatDoesNotFitASubPage) {
    Manager manager(m_player);
    static const char kLarge[] = "Large";
    static const char kPageAligned[] = "PageAligned";
    static const char kOddAlignment[] = "OddAlignment";
    // Too large after the header, no room at all behind a page-sized header,
    // and an alignment that is not a power of two.
    const struct {
        const char* name;
        unsigned long size;
        unsigned long alignment;
    } refused[] = {{kLarge, 4096 - 40 + 1, 8}, {kPageAligned, 0, 4096}, {kOddAlignment, 16, 12}};
    for (const auto& r : refused) {
#ifdef NDEBUG
        // With NDEBUG the refusal is a null result; otherwise the call aborts. EXPECT_DEATH makes
        // the call in a child process, so in both builds the pool count here stays at 6.
        EXPECT_EQ(manager.GetClassPool(r.name, r.size, r.alignment), nullptr);
#else
        EXPECT_DEATH(manager.GetClassPool(r.name, r.size, r.alignment), "does not fit");
#endif
    }
    EXPECT_EQ(manager.GetPoolCount(), 6u);
    // A refused name is not remembered: kLarge works as soon as its size fits. 4056 bytes behind
    // the 40-byte header is the largest possible object, one to a sub-page.
    PoolAllocator* largest = manager.GetClassPool(kLarge, 4096 - 40, 8);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->GetObjectsPerSubPage(), 1u);
    void* a = largest->Alloc();
    void* b = largest->Alloc();
    EXPECT_NE(PoolAllocator::SubPageOf(a), PoolAllocator::SubPageOf(b));
    largest->Free(a);
    largest->Free(b);
    EXPECT_TRUE(m_pages.live.empty());
}

TEST_F(PoolTest, PageHookFailureChangesNothing) {
    Manager manager(m_player);
    PoolAllocator* pool = manager.GetPool(2);
    m_pages.fail = true;
    EXPECT_EQ(pool->Alloc(), nullptr);
    // A failed request must leave neither a partial sub-page nor a free page linked, or the retry
    // below would start from memory that was never supplied.
    EXPECT_EQ(pool->GetPartialHead(), nullptr);
    EXPECT_EQ(manager.GetFreeHead(), nullptr);
    m_pages.fail = false;
    void* p = pool->Alloc();
    EXPECT_NE(p, nullptr);
    pool->Free(p);
}

TEST_F(PoolTest, APageNotAlignedToItsSizeGoesBack) {
    Manager manager(m_player);
    PoolAllocator* pool = manager.GetPool(0);
    // Two sub-pages: one of them is not on a 32768-byte boundary.
    alignas(4096) static unsigned char twoSubPages[8192];
    unsigned char* notAligned = twoSubPages;
    // The two candidates are 4096 bytes apart, so at most one can lie on a 32768-byte boundary; if
    // the first does, the second does not.
    if (reinterpret_cast<std::uintptr_t>(notAligned) % 32768 == 0) notAligned += 4096;
    m_pages.misaligned = notAligned;
    EXPECT_EQ(pool->Alloc(), nullptr);
    // The rejected page is handed to the free hook, so the supplier does not lose it although the
    // allocation fails.
    ASSERT_EQ(m_pages.freed.size(), 1u);
    EXPECT_EQ(m_pages.freed[0].first, static_cast<void*>(notAligned));
}

TEST_F(PoolTest, AddressesDifferingOnlyAboveBit32AreNotTheSamePage) {
    Manager manager(m_player);
    void* object = manager.GetPool(0)->Alloc();
    auto page = reinterpret_cast<std::uintptr_t>(object) & ~std::uintptr_t(32767);
    EXPECT_TRUE(m_marker.IsMarked(reinterpret_cast<void*>(page)));
    // Same low 32 bits, hence the same bit position within a window. Only the upper address part
    // tells these pages apart, and dropping it would report a foreign address as pool memory.
    EXPECT_FALSE(m_marker.IsMarked(reinterpret_cast<void*>(page + kFourGiB)));
    EXPECT_FALSE(m_marker.IsMarked(reinterpret_cast<void*>(page - kFourGiB)));
    EXPECT_FALSE(m_marker.IsMarked(reinterpret_cast<void*>(page ^ (std::uintptr_t(1) << 40))));
    // Another window in use, with another page marked: still apart.
    auto other = reinterpret_cast<const void*>(page + kFourGiB + 32768);
    ASSERT_TRUE(m_marker.Mark(other));
    // This window now has a leaf, so the answer rests on the page's own bit, which is clear;
    // before, there was no leaf to consult.
    EXPECT_FALSE(m_marker.IsMarked(reinterpret_cast<void*>(page + kFourGiB)));
    EXPECT_TRUE(m_marker.IsMarked(other));
    m_marker.Unmark(other);
    EXPECT_FALSE(m_marker.IsMarked(other));
    EXPECT_TRUE(m_marker.IsMarked(object));
    // Leaves are 2^32 / 32768 bits = 16 KB, from the hook, engine-wide.
    int leaves = 0;
    for (const vesk_test::AllocCall& call : m_memory.calls) {
        // 2^32 / 32768 = 131072 pages per window, one bit each, makes 16384 bytes. Two windows
        // were marked, so two such calls are expected.
        if (call.size == 16384) {
            ++leaves;
            EXPECT_EQ(call.player, nullptr);
            EXPECT_EQ(call.alignment, 8u);
        }
    }
    EXPECT_EQ(leaves, 2);
    manager.GetPool(0)->Free(object);
}

TEST_F(PoolTest, SeededRunAgainstAShadow) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(116);
    std::map<std::uintptr_t, std::pair<std::uint32_t, PoolAllocator*>> shadow;  // start -> size, pool
    {
        Manager manager(m_player);
        static const char kA[] = "A";
        static const char kB[] = "B";
        std::vector<PoolAllocator*> pools;
        for (unsigned i = 0; i < 6; ++i) pools.push_back(manager.GetPool(i));
        pools.push_back(manager.GetClassPool(kA, 232, 4));
        pools.push_back(manager.GetClassPool(kB, 384, 8));
        std::vector<std::uintptr_t> order;
        for (int step = 0; step < 20000; ++step) {
            // The first half allocates in about 60 of 100 steps and grows the set, the second in
            // about 35 and shrinks it. An empty shadow forces an allocation, which also keeps the
            // modulo by order.size() below from dividing by zero.
            bool alloc = shadow.empty() || rng() % 100 < (step < 10000 ? 60 : 35);
            if (alloc) {
                PoolAllocator* pool = pools[rng() % pools.size()];
                void* p = pool->Alloc();
                ASSERT_NE(p, nullptr);
                auto a = reinterpret_cast<std::uintptr_t>(p);
                std::uint32_t size = pool->GetObjectSize();
                // The alignments expected here are 4 for class A, 8 for the 8-byte pool and class
                // B, and 16 for the other fixed pools.
                EXPECT_EQ(a % (pool == pools[6] ? 4 : pool == pools[0] || pool == pools[7] ? 8 : 16), 0u);
                // No overlap with the neighbours; inside a marked page.
                auto after = shadow.lower_bound(a);
                if (after != shadow.end()) {
                    // lower_bound gives the first start at or above a, so this also catches an
                    // address handed out twice: the same start would be less than a + size.
                    ASSERT_LE(a + size, after->first);
                }
                if (after != shadow.begin()) {
                    auto before = std::prev(after);
                    ASSERT_LE(before->first + before->second.first, a);
                }
                ASSERT_TRUE(m_marker.IsMarked(p));
                ASSERT_EQ(PoolAllocator::SubPageOf(p)->owner, pool);
                // An object that began inside the header would overwrite the sub-page's own
                // bookkeeping.
                ASSERT_GE(a - reinterpret_cast<std::uintptr_t>(PoolAllocator::SubPageOf(p)), pool->GetHeaderSize());
                std::memset(p, 0xA5, size);  // the whole object is ours (ASan checks the page)
                shadow[a] = {size, pool};
                order.push_back(a);
            } else {
                std::size_t pick = rng() % order.size();
                std::uintptr_t a = order[pick];
                // Moves the last entry into the gap, so removal does not shift the vector; order
                // and shadow keep holding the same addresses.
                order[pick] = order.back();
                order.pop_back();
                shadow[a].second->Free(reinterpret_cast<void*>(a));
                shadow.erase(a);
            }
        }
        // The manager is still alive here, as it must be for the remaining objects to be freed
        // into its pools.
        for (auto& [a, entry] : shadow) entry.second->Free(reinterpret_cast<void*>(a));
        EXPECT_TRUE(m_pages.live.empty());
        EXPECT_EQ(m_pages.freed.size(), m_pages.allocPlayers.size());
        EXPECT_EQ(manager.GetFreeHead(), nullptr);
    }
    // The manager and its pools are gone; only the marker's leaves remain.
    EXPECT_EQ(m_memory.live.size(), 1u);
}

TEST(PageMarker, HugePagesStillGetABit) {
    // 2^31-byte pages: two pages per 4 GiB window, one word per leaf.
    vesk_test::MemoryHooks memory;
    // Zero pages installs the hooks and the page size without reserving memory. The marker tests
    // only need addresses to look up.
    PageHooks pages(0x80000000u, 0);
    PageMarker marker;
    marker.Constructor();
    auto page = reinterpret_cast<const void*>(std::uintptr_t(0x123480000000ull));
    ASSERT_TRUE(marker.Mark(page));
    // Two pages need two bits, but a leaf is at least one 32-bit word. The leaf is allocated by
    // Mark, so it is the latest call.
    EXPECT_EQ(memory.calls.back().size, 4u);
    // The marked page is the upper half of its window: this is its last byte, and the next check
    // takes the byte just below its start.
    EXPECT_TRUE(marker.IsMarked(reinterpret_cast<const void*>(std::uintptr_t(0x1234FFFFFFFFull))));
    EXPECT_FALSE(marker.IsMarked(reinterpret_cast<const void*>(std::uintptr_t(0x12347FFFFFFFull))));
    marker.Destructor();
    EXPECT_TRUE(memory.live.empty());
}

TEST(PageMarker, AWindowBeyondTheLastOneCannotBeMarked) {
    vesk_test::MemoryHooks memory;
    PageHooks pages(32768, 0);
    PageMarker marker;
    marker.Constructor();
    for (std::uintptr_t w = 0; w < PageMarker::kMaxWindows; ++w) {
        // Each address lies in a window of its own, so the loop uses up every window the marker
        // can hold.
        ASSERT_TRUE(marker.Mark(reinterpret_cast<const void*>((w + 1) << 32)));
    }
    // Mark reports the full table by returning false, and the page then counts as unmarked, so
    // callers must check the result.
    EXPECT_FALSE(marker.Mark(reinterpret_cast<const void*>(std::uintptr_t(PageMarker::kMaxWindows + 1) << 32)));
    EXPECT_FALSE(marker.IsMarked(reinterpret_cast<const void*>(std::uintptr_t(PageMarker::kMaxWindows + 1) << 32)));
    marker.Destructor();
    EXPECT_TRUE(memory.live.empty());
}

TEST(PoolWithoutPageHook, EverythingGoesToTheHeap) {
    vesk_test::MemoryHooks memory;
    PageMarker marker;
    marker.Constructor();
    EXPECT_FALSE(marker.HasBitmap());
    int local = 0;
    EXPECT_FALSE(marker.IsMarked(&local));
    Manager manager(nullptr);
    ASSERT_EQ(manager.GetPoolCount(), 6u);
    // The six slots still exist but hold null, so a caller must check the pool pointer before
    // allocating from it; class pools are refused in the same way.
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(manager.GetPool(i), nullptr);
    static const char kName[] = "ScriptThread";
    EXPECT_EQ(manager.GetClassPool(kName, 384, 8), nullptr);
    marker.Destructor();
}

}  // namespace
