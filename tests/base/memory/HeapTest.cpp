// Block layout, best/first/last fit, alignment, coalescing, purge and listing
// of one Heap over a buffer of our own.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory/Heap.h"

namespace {

// A 256-byte aligned buffer, so that data addresses are predictable: the first
// block's data starts 36 bytes into the region.
struct Arena {
    explicit Arena(size_t n) : bytes(n + 256) {}
    void* Base() {
        auto a = reinterpret_cast<std::uintptr_t>(bytes.data());
        return reinterpret_cast<void*>((a + 255) & ~std::uintptr_t{255});
    }
    std::vector<unsigned char> bytes;
};

unsigned char* At(void* base, size_t offset) { return static_cast<unsigned char*>(base) + offset; }

struct Stats {
    unsigned total = 0, used = 0, largest = 0;
};
Stats StatsOf(Heap& heap) {
    Stats s;
    heap.GetStatistics(s.total, s.used, s.largest);
    return s;
}

}  // namespace

TEST(HeapRounding, RequestsRoundToTheTableValues) {
    struct Case {
        unsigned long request;
        u32 need;
    } cases[] = {{0, 20}, {20, 20}, {21, 32}, {25, 36}, {28, 36}, {29, 32}, {33, 36}, {37, 48}, {100, 100}, {101, 112}, {257, 260}};
    for (const Case& c : cases) {
        EXPECT_EQ(Heap::RoundRequest(c.request), c.need) << "request " << c.request;
    }
}

TEST(Heap, FreshHeapReportsItsSizeAndFirstAllocationMakesTheRegion) {
    Arena arena(4096);
    Heap heap("T", arena.Base(), 4096);
    Stats fresh = StatsOf(heap);
    EXPECT_EQ(fresh.total, 4096u);
    EXPECT_EQ(fresh.used, 0u);
    EXPECT_EQ(fresh.largest, 0u);

    void* p = heap.TreeAlloc(100);
    ASSERT_EQ(p, At(arena.Base(), 36));
    Stats s = StatsOf(heap);
    EXPECT_EQ(s.used, 112u);
    // One region: 48 bytes of overhead, 100 + 12 used, the rest is one free block.
    EXPECT_EQ(s.largest, 4096u - 48 - 112);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, RequestLargerThanTheRegionFails) {
    Arena arena(1024);
    Heap heap("T", arena.Base(), 1024);
    EXPECT_EQ(heap.TreeAlloc(1024 - 48 + 1), nullptr);
    // need + alignment must fit for aligned requests
    EXPECT_EQ(heap.TreeAllocAligned(1024 - 48 - 60, 64), nullptr);
    void* whole = heap.TreeAlloc(1024 - 48);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(heap.TreeAlloc(0), nullptr);
    heap.Free(whole);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, BlockIsSplitOnlyWhenTheRestKeepsTwentyBytes) {
    // Free block of need + 28: handed out whole.
    {
        Arena arena(48 + 100 + 28);
        Heap heap("T", arena.Base(), 48 + 100 + 28);
        ASSERT_NE(heap.TreeAlloc(100), nullptr);
        Heap::AllocationInfo info[2];
        ASSERT_EQ(heap.GetAllocations(info, 2, false), 1u);
        EXPECT_EQ(info[0].size, 128u);
        EXPECT_EQ(StatsOf(heap).largest, 0u);
    }
    // Free block of need + 32: split, leaving 20 free bytes that are tried first.
    {
        Arena arena(48 + 100 + 32);
        Heap heap("T", arena.Base(), 48 + 100 + 32);
        void* p = heap.TreeAlloc(100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(StatsOf(heap).largest, 20u);
        void* q = heap.TreeAlloc(0);
        EXPECT_EQ(q, static_cast<unsigned char*>(p) + 112);
        EXPECT_TRUE(heap.CheckIntegrity());
    }
}

TEST(Heap, FreeingBetweenTwoFreeNeighboursLeavesOneBlock) {
    Arena arena(8192);
    Heap heap("T", arena.Base(), 8192);
    void* a = heap.TreeAlloc(300);
    void* b = heap.TreeAlloc(400);
    void* c = heap.TreeAlloc(500);
    void* d = heap.TreeAlloc(300);  // keeps c away from the region's free tail
    ASSERT_TRUE(a && b && c && d);
    heap.Free(a);
    heap.Free(c);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Free(b);
    EXPECT_TRUE(heap.CheckIntegrity());
    // a, b and c plus the two headers between them are one block again.
    u32 merged = 300 + 12 + 400 + 12 + 500;
    EXPECT_EQ(heap.TreeAlloc(merged), a);
    heap.Free(a);
    heap.Free(d);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, AllocateFreeAllocateReusesTheSameBlock) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    void* keep = heap.TreeAlloc(1000);
    void* p = heap.TreeAlloc(2000);
    heap.Free(p);
    EXPECT_EQ(heap.TreeAlloc(2000), p);
    heap.Free(keep);
}

TEST(Heap, BestFitTakesTheSmallestFittingBlock) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    std::vector<void*> blocks;
    for (unsigned size : {1000u, 16u, 600u, 16u, 800u, 16u}) blocks.push_back(heap.TreeAlloc(size));
    heap.Free(blocks[4]);
    heap.Free(blocks[0]);
    heap.Free(blocks[2]);  // the last freed (600) is tried first, the others are in the tree
    // 700 fits the 800 and 1000 blocks (and the tail): best fit is the 800.
    EXPECT_EQ(heap.TreeAlloc(700), blocks[4]);
    EXPECT_EQ(heap.TreeAlloc(500), blocks[2]);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, FirstAndLastFitChooseByAddressAmongEqualSizes) {
    Arena arena(8192);
    Heap heap("T", arena.Base(), 8192);
    std::vector<void*> equal;
    for (int i = 0; i < 3; ++i) {
        equal.push_back(heap.TreeAlloc(300));
        ASSERT_NE(heap.TreeAlloc(16), nullptr);  // separator
    }
    // Use up the tail whole, so that the equal blocks are the only free ones.
    Stats s = StatsOf(heap);
    unsigned tail = s.largest;
    while (Heap::RoundRequest(tail) > s.largest) --tail;
    ASSERT_NE(heap.TreeAlloc(tail), nullptr);
    ASSERT_EQ(StatsOf(heap).largest, 0u);
    for (void* p : equal) heap.Free(p);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.AllocLastFit(300), equal[2]);
    EXPECT_EQ(heap.AllocFirstFit(300), equal[0]);
    EXPECT_EQ(heap.AllocFirstFit(300), equal[1]);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, LastFitTakesTheBackOfTheHighestBlock) {
    Arena arena(4096);
    Heap heap("T", arena.Base(), 4096);
    void* p = heap.AllocLastFit(100);
    // The region's end sentinel sits in the last 12 bytes.
    EXPECT_EQ(p, At(arena.Base(), 4096 - 12 - 100));
    void* q = heap.AllocFirstFit(100);
    EXPECT_EQ(q, At(arena.Base(), 36));
    void* r = heap.AllocLastFit(64, 64);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 64, 0u);
    EXPECT_LT(static_cast<unsigned char*>(r), static_cast<unsigned char*>(p));
    EXPECT_GT(static_cast<unsigned char*>(r), At(arena.Base(), 4096 - 12 - 100 - 12 - 64 - 64));
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, SmallPaddingShiftsTheHeaderIntoThePrecedingBlock) {
    Arena arena(4096);
    Heap heap("T", arena.Base(), 4096);
    void* a = heap.TreeAlloc(20);  // data at 36, 20 bytes
    ASSERT_EQ(a, At(arena.Base(), 36));
    // The next data address would be 68 (4 mod 8): the header moves by 4 and a grows.
    void* b = heap.TreeAllocAligned(40, 8);
    EXPECT_EQ(b, At(arena.Base(), 72));
    Heap::AllocationInfo info[2];
    ASSERT_EQ(heap.GetAllocations(info, 2, false), 2u);
    EXPECT_EQ(info[0].size, 24u);
    EXPECT_EQ(StatsOf(heap).used, (24u + 12) + (Heap::RoundRequest(40) + 12));
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, LargePaddingSplitsOffAFreeFront) {
    Arena arena(8192);
    Heap heap("T", arena.Base(), 8192);
    void* p = heap.TreeAllocAligned(100, 256);
    ASSERT_EQ(p, At(arena.Base(), 256));
    // Front (36 .. 244) and tail are free blocks of their own.
    EXPECT_EQ(heap.GetAllocations(nullptr, 0, false), 1u);
    EXPECT_TRUE(heap.CheckIntegrity());
    // Freeing the block merges all three back into the region's one block.
    heap.Free(p);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.TreeAlloc(8192 - 48), At(arena.Base(), 36));
}

TEST(Heap, PurgeAfterEverythingIsFreedRestoresTheFreshState) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    // The first block is aligned by 4 bytes: the start sentinel absorbs them.
    void* a = heap.TreeAllocAligned(64, 8);
    void* b = heap.MemPoolAlloc(24);
    void* c = heap.TreeAlloc(5000);
    heap.Free(b);
    heap.Free(a);
    heap.Free(c);
    heap.Purge();
    Stats s = StatsOf(heap);
    EXPECT_EQ(s.total, 1u << 16);
    EXPECT_EQ(s.used, 0u);
    EXPECT_EQ(s.largest, 0u);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.TreeAlloc(100), At(arena.Base(), 36));
}

TEST(Heap, PurgeKeepsARegionWithLiveBlocks) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    void* a = heap.TreeAlloc(64);
    heap.Purge();
    EXPECT_EQ(StatsOf(heap).used, 76u);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Free(a);
}

TEST(Heap, PoolElementsCarryTheirPoolAndAreAlignedToTheirSize) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    void* a = heap.MemPoolAlloc(1);
    void* b = heap.MemPoolAlloc(8);
    ASSERT_TRUE(a && b);
    // Both from the 8-byte pool: neighbouring elements, 4 usable bytes each.
    EXPECT_EQ(std::abs(static_cast<unsigned char*>(a) - static_cast<unsigned char*>(b)), 8);
    EXPECT_EQ(StatsOf(heap).used - 2 * 8, Heap::RoundRequest(8 + 8192 + 16 + 4) + 12);  // the chunk is a tree block
    for (unsigned size : {16u, 32u, 64u, 128u, 256u}) {
        void* p = heap.MemPoolAlloc(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % size, 0u) << size;
        std::memset(p, 0xAB, size - 4);
        heap.Free(p);
    }
    EXPECT_EQ(heap.MemPoolAlloc(257), nullptr);
    heap.Free(a);
    heap.Free(b);
    EXPECT_TRUE(heap.CheckIntegrity());
    Heap::AllocationInfo info[4];
    EXPECT_EQ(heap.GetAllocations(info, 4, true), 6u);  // six pool chunks, no live element
}

TEST(Heap, GetAllocationsCountsEverythingButWritesAtMostCapacity) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    void* t1 = heap.TreeAlloc(300);
    void* t2 = heap.TreeAlloc(400);
    void* e1 = heap.MemPoolAlloc(16);
    void* e2 = heap.MemPoolAlloc(16);
    // tree: t1, t2 and the 16-byte pool's chunk; pool: two elements.
    EXPECT_EQ(heap.GetAllocations(nullptr, 0, true), 5u);
    EXPECT_EQ(heap.GetAllocations(nullptr, 0, false), 3u);
    Heap::AllocationInfo info[5] = {};
    Heap::AllocationInfo guard{};
    std::memset(static_cast<void*>(&guard), 0x5A, sizeof guard);
    info[4] = guard;
    EXPECT_EQ(heap.GetAllocations(info, 4, true), 5u);
    EXPECT_EQ(std::memcmp(&info[4], &guard, sizeof guard), 0);
    EXPECT_EQ(info[0].address, t1);
    EXPECT_EQ(info[0].size, Heap::RoundRequest(300));
    EXPECT_EQ(info[0].regionStart, arena.Base());
    EXPECT_FALSE(info[0].isPoolBlock);
    EXPECT_TRUE(info[3].isPoolBlock);
    EXPECT_EQ(info[3].size, 16u);
    EXPECT_EQ(info[3].regionSize, 0u);
    heap.Free(t1);
    heap.Free(t2);
    heap.Free(e1);
    heap.Free(e2);
}

TEST(Heap, OwnershipFollowsTheAddressRangeAndTheOwnerWord) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    void* t = heap.TreeAlloc(100);
    void* e = heap.MemPoolAlloc(32);
    int onStack = 0;
    EXPECT_TRUE(heap.Owns(t));
    EXPECT_TRUE(heap.Owns(e));
    EXPECT_FALSE(heap.Owns(&onStack));
    EXPECT_FALSE(heap.Owns(static_cast<unsigned char*>(t) + 8));  // inside a block
    heap.Free(t);
    EXPECT_FALSE(heap.Owns(t));  // a second free is recognised
    heap.Free(t);
    heap.Free(e);
    EXPECT_FALSE(heap.Owns(e));
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(Heap, ExitForgetsTheBlock) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    void* p = heap.MemPoolAlloc(64);
    heap.Free(p);
    heap.Exit(Heap::IgnoreLeaks);
    EXPECT_FALSE(heap.ArePoolsEnabled());
    EXPECT_EQ(heap.TreeAlloc(10), nullptr);
    EXPECT_EQ(StatsOf(heap).total, 1u << 16);
}

// The temporary heap is given new memory this way: an element still live at
// Exit must not bring the old block's chunk back into use, nor may its late free.
TEST(Heap, PoolsStartOverInTheBlockAssignedAfterExit) {
    Arena first(1 << 16);
    Arena second(1 << 16);
    auto inSecond = [&](void* p) {
        return p >= second.Base() && p < static_cast<void*>(At(second.Base(), 1 << 16));
    };
    Heap heap("T", first.Base(), 1 << 16);
    heap.Init();
    void* leaked = heap.MemPoolAlloc(32);
    ASSERT_NE(leaked, nullptr);
    heap.Exit(Heap::IgnoreLeaks);
    heap.FreeOwned(leaked);  // on its way when Exit ran
    heap.Assign(second.Base(), 1 << 16);
    heap.Init();
    EXPECT_EQ(StatsOf(heap).used, 0u);
    void* fresh = heap.MemPoolAlloc(32);
    EXPECT_TRUE(inSecond(fresh)) << fresh << " outside the assigned block";
    void* next = heap.MemPoolAlloc(32);
    EXPECT_TRUE(inSecond(next)) << next << " outside the assigned block";
    heap.Free(fresh);
    heap.Free(next);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Exit(Heap::IgnoreLeaks);
}

TEST(Heap, NameIsCopiedAndBounded) {
    Heap heap("a-rather-long-heap-name-indeed", nullptr, 0);
    EXPECT_STREQ(heap.GetName(), "a-rather-long-heap");
    heap.SetName(nullptr);
    EXPECT_STREQ(heap.GetName(), "");
    EXPECT_EQ(heap.TreeAlloc(1), nullptr);  // no memory at all
}

// A free that passed Owns may still be on its way when another thread runs
// Exit: the heap has forgotten its block by then and must leave it alone.
TEST(Heap, FreeOfAnOwnedBlockAfterExitIsIgnored) {
    Arena arena(1 << 16);
    Heap heap("T", arena.Base(), 1 << 16);
    heap.Init();
    void* t = heap.TreeAlloc(100);
    void* e = heap.MemPoolAlloc(32);
    ASSERT_TRUE(heap.Owns(t));
    ASSERT_TRUE(heap.Owns(e));
    heap.Exit(Heap::IgnoreLeaks);
    unsigned usedAtExit = StatsOf(heap).used;
    heap.FreeOwned(t);
    EXPECT_EQ(StatsOf(heap).used, usedAtExit);  // nothing was touched
    EXPECT_EQ(heap.TreeAlloc(10), nullptr);
    EXPECT_FALSE(heap.Owns(t));
    // The pool forgot its chunk at Exit: the element is not taken back.
    heap.FreeOwned(e);
}

namespace {

// Address space for a heap of more than 2 GB whose block starts 256 bytes past
// a 2 GB boundary; only the pages the heap writes are ever touched.
class HugeArena {
public:
    static constexpr u64 kTwoGB = 0x80000000ull;
    explicit HugeArena(u64 size) : length(size + 2 * kTwoGB) {
        reserved = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ~HugeArena() {
        if (reserved != MAP_FAILED) munmap(reserved, length);
    }
    bool Ok() const { return reserved != MAP_FAILED; }
    void* Base() const {
        auto a = reinterpret_cast<std::uintptr_t>(reserved);
        return reinterpret_cast<void*>(((a + kTwoGB - 1) & ~std::uintptr_t(kTwoGB - 1)) + 256);
    }

private:
    size_t length;
    void* reserved;
};

}  // namespace

// A free block of 3 GB whose data lies just past a 2 GB boundary cannot hold
// 3 GB aligned to 2 GB (its pad is almost 2 GB): need + pad and need +
// alignment pass 4 GB and must not wrap into a fit. A 1 GB request fits.
TEST(Heap, AlignedFitsAbove2GBAreSummedWithoutWrapping) {
    constexpr unsigned kHeapSize = 0xC0001000u;
    constexpr unsigned kAlign = 0x80000000u;
    HugeArena arena(kHeapSize);
    ASSERT_TRUE(arena.Ok());
    enum Alloc { kBest, kFirst, kLast };
    for (bool viaTree : {false, true}) {
        for (Alloc how : {kBest, kFirst, kLast}) {
            SCOPED_TRACE(std::string(viaTree ? "tree block, " : "last free block, ") +
                         (how == kBest ? "best fit" : how == kFirst ? "first fit" : "last fit"));
            for (unsigned long request : {0xC0000000ul, 0x40000000ul}) {
                Heap heap("HUGE", arena.Base(), kHeapSize);
                void* a = heap.TreeAlloc(16);
                if (viaTree) {
                    // The rest goes into the tree; a 20-byte block becomes the last free one.
                    void* b = heap.TreeAlloc(16);
                    heap.Free(a);
                    (void)b;
                }
                void* p = how == kBest    ? heap.TreeAllocAligned(request, kAlign)
                          : how == kFirst ? heap.AllocFirstFit(request, kAlign)
                                          : heap.AllocLastFit(request, kAlign);
                if (request > 0x80000000ul) {
                    EXPECT_EQ(p, nullptr);
                } else {
                    ASSERT_NE(p, nullptr);
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kAlign, 0u);
                    EXPECT_LE(static_cast<unsigned char*>(p) + request,
                              static_cast<unsigned char*>(arena.Base()) + kHeapSize);
                }
                EXPECT_TRUE(heap.CheckIntegrity());
            }
        }
    }
}
