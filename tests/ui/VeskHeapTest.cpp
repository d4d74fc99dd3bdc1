// The UI middleware's memory: which pool or the tree serves a request, and
// the page stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "ui/ExtFunc.h"
#include "ui/PageHeap.h"
#include "ui/VeskHeap.h"

using namespace CVesk::ExtFunc;

namespace {

void* VeskAlloc(std::uint32_t size, std::uint32_t alignment) {
    return VeskExternMemAlloc(size, alignment, nullptr, vesk::Engine::AllocInfo{});
}

// The pool element size that served p (its tag word), or 0 for a tree block.
unsigned VeskPoolElementOf(const void* p) {
    Heap* heap = veskHeap().GetHeap();
    std::uint32_t tag;
    std::memcpy(&tag, static_cast<const std::uint8_t*>(p) - 4, sizeof tag);
    for (unsigned i = 0; i < Heap::kNumPools; ++i) {
        if (tag == heap->GetPoolTag(i)) return 8 * (i + 1);
    }
    return 0;
}

}  // namespace

TEST(VeskHeapTest, IsTheHeapOfTypeFourOverThreeMegabytes) {
    Heap* heap = veskHeap().GetHeap();
    ASSERT_NE(nullptr, heap);
    EXPECT_EQ(heap, HeapManager::GetHeap(4));
    EXPECT_STREQ("Vesk", heap->GetName());
    EXPECT_TRUE(heap->ArePoolsEnabled());
    EXPECT_LE(heap->GetTotalSize(), 0x300000u);
    EXPECT_GT(heap->GetTotalSize(), 0x300000u - 64);
}

TEST(VeskHeapTest, SmallRequestsGoToThePoolOfTheirClass) {
    struct Case {
        std::uint32_t size;
        std::uint32_t alignment;
        unsigned element;  // 0: the tree
    };
    // The class is the smallest power of two above size + 3; class 4 is
    // served by the smallest (8-byte) pool.
    const Case cases[] = {
        {0, 4, 8},     {1, 4, 8},     {4, 4, 8},      {5, 4, 16},     {12, 4, 16},  {13, 4, 32},
        {28, 4, 32},   {29, 4, 64},   {60, 4, 64},    {61, 4, 128},   {100, 4, 128}, {124, 4, 128},
        {125, 4, 256}, {252, 4, 256}, {253, 4, 0},    {100, 512, 0},  {1, 64, 64},  {4, 8, 8},
        {5, 256, 256}, {4000, 8, 0},
    };
    for (const Case& c : cases) {
        void* p = VeskAlloc(c.size, c.alignment);
        ASSERT_NE(nullptr, p) << c.size << " at " << c.alignment;
        EXPECT_EQ(c.element, VeskPoolElementOf(p)) << c.size << " at " << c.alignment;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % c.alignment) << c.size << " at " << c.alignment;
        EXPECT_TRUE(veskHeap().GetHeap()->Owns(p));
        if (c.size > 0) std::memset(p, 0xAB, c.size);
        VeskExternMemFree(p);
        EXPECT_FALSE(veskHeap().GetHeap()->Owns(p)) << c.size << " at " << c.alignment;
    }
}

TEST(VeskHeapTest, ExhaustionGivesNullAndFreeingNullOrForeignMemoryIsIgnored) {
    EXPECT_EQ(nullptr, VeskAlloc(0x300000, 8));
    VeskExternMemFree(nullptr);
    int local = 0;
    VeskExternMemFree(&local);
    EXPECT_EQ(0, local);
}

TEST(VeskHeapTest, PagesComeFromTheTopOfTheBlockAndGoBackInAnyOrder) {
    PageHeap* pages = veskHeap().GetPageHeap();
    ASSERT_EQ(128u, pages->GetPageCount());
    ASSERT_EQ(128u, pages->GetFreeCount());
    // Pages other tests used came back in their order: the stack is put in
    // the order of a fresh heap first (freed from the bottom up, the top page
    // is the last in).
    std::vector<void*> fresh;
    for (int i = 0; i < 128; ++i) fresh.push_back(VeskExternPageAlloc(nullptr));
    std::sort(fresh.begin(), fresh.end());
    for (void* page : fresh) VeskExternPageFree(page, nullptr);
    std::vector<void*> taken;
    for (int i = 0; i < 128; ++i) {
        void* page = VeskExternPageAlloc(nullptr);
        ASSERT_NE(nullptr, page) << i;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(page) % AllocPageSize);
        taken.push_back(page);
    }
    // The first page handed out is the last of the block.
    for (size_t i = 1; i < taken.size(); ++i) {
        EXPECT_EQ(static_cast<std::uint8_t*>(taken[i - 1]) - AllocPageSize, taken[i]);
    }
    EXPECT_EQ(128u, std::set<void*>(taken.begin(), taken.end()).size());
    std::memset(taken.back(), 0x5A, AllocPageSize);
    std::memset(taken.front(), 0x5A, AllocPageSize);
    EXPECT_EQ(nullptr, VeskExternPageAlloc(nullptr));
    EXPECT_EQ(0u, pages->GetFreeCount());

    std::mt19937 shuffle(47);
    std::shuffle(taken.begin(), taken.end(), shuffle);
    for (void* page : taken) VeskExternPageFree(page, nullptr);
    EXPECT_EQ(128u, pages->GetFreeCount());
    // Last in, first out.
    void* again = VeskExternPageAlloc(nullptr);
    EXPECT_EQ(taken.back(), again);
    VeskExternPageFree(again, nullptr);
    EXPECT_EQ(128u, pages->GetPeakPagesInUse());
    // Back in the order of a fresh heap (the top page first) for whatever
    // runs next: freed from the bottom up, the top page is the last in.
    std::vector<void*> all;
    for (int i = 0; i < 128; ++i) all.push_back(VeskExternPageAlloc(nullptr));
    std::sort(all.begin(), all.end());
    for (void* page : all) VeskExternPageFree(page, nullptr);
}

TEST(VeskHeapTest, PageStackRefusesForeignPagesAndSecondFrees) {
    PageHeap heap(4 * 4096, 4096);
    void* a = heap.Alloc();
    void* b = heap.Alloc();
    heap.Free(a);
    heap.Free(a);  // would hand the page out twice
    heap.Free(static_cast<std::uint8_t*>(b) + 8);
    int local = 0;
    heap.Free(&local);
    heap.Free(nullptr);
    EXPECT_EQ(3u, heap.GetFreeCount());
    EXPECT_EQ(a, heap.Alloc());
    EXPECT_NE(a, heap.Alloc());
    EXPECT_EQ(3u, heap.GetPeakPagesInUse());
}

TEST(VeskHeapTest, FreedBlocksAreHandedOutOnceAndGoBackWhenTheirThreadEnds) {
    Heap* heap = veskHeap().GetHeap();
    const std::uint32_t before = heap->GetUsedPoolBytes();
    std::thread worker([heap] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i) blocks.push_back(VeskAlloc(12, 8));
        for (void* b : blocks) VeskExternMemFree(b);  // more than a thread keeps
        void* p = VeskAlloc(12, 8);
        VeskExternMemFree(p);
        VeskExternMemFree(p);  // a second free is ignored
        void* q = VeskAlloc(9, 8);
        void* r = VeskAlloc(10, 8);
        EXPECT_EQ(p, q);
        EXPECT_NE(q, r);
        EXPECT_EQ(16u, VeskPoolElementOf(q));
        EXPECT_TRUE(heap->Owns(q));
        VeskExternMemFree(q);
        VeskExternMemFree(r);
        EXPECT_FALSE(heap->Owns(q));
    });
    worker.join();
    EXPECT_EQ(before, heap->GetUsedPoolBytes());
}
