// The per-thread element cache: elements go back to their pool when the thread
// ends, and pointers of other heaps or of the tree are left alone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/PoolThreadCache.h"

namespace {

// Points the cache at a heap of the test's own for the length of the test;
// the allocator's fast path is off meanwhile (it only serves the DEFAULT heap).
class CacheOnTestHeap : public ::testing::Test {
protected:
    void SetUp() override {
        previous = PoolThreadCache::GetHeap();
        heap.Init();
        PoolThreadCache::SetHeap(&heap);
    }
    void TearDown() override {
        PoolThreadCache::Flush();
        PoolThreadCache::SetHeap(previous);
    }
    std::vector<unsigned char> memory = std::vector<unsigned char>(1 << 20);
    Heap heap{"CACHE", memory.data(), 1 << 20};
    Heap* previous = nullptr;
};

}  // namespace

TEST_F(CacheOnTestHeap, ThreadEndReturnsEveryCachedElement) {
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int round = 0; round < 3; ++round) {
            for (unsigned size : {8u, 16u, 32u, 64u, 128u, 256u}) {
                for (int i = 0; i < 100; ++i) {
                    void* p = PoolThreadCache::Alloc(size);
                    ASSERT_NE(p, nullptr);
                    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % size, 0u);
                    ASSERT_TRUE(heap.Owns(p));
                    blocks.push_back(p);
                }
            }
            for (void* p : blocks) ASSERT_TRUE(PoolThreadCache::Free(p));
            blocks.clear();
        }
        // Elements this thread still caches count as free.
        EXPECT_EQ(heap.GetUsedPoolBytes(), 0u);
    });
    worker.join();
    EXPECT_EQ(heap.GetUsedPoolBytes(), 0u);
    heap.Purge();
    unsigned total = 0, used = 0, largest = 0;
    heap.GetStatistics(total, used, largest);
    EXPECT_EQ(used, 0u);
}

// A thread that keeps running with elements in its cache: they count as
// free, and a purge on another thread takes them back and frees the chunks.
TEST_F(CacheOnTestHeap, PurgeEmptiesTheCacheOfEveryThread) {
    std::mutex lock;
    std::condition_variable changed;
    bool cached = false, purged = false;
    void* kept = nullptr;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (unsigned size : {8u, 64u, 256u}) {
            for (int i = 0; i < 20; ++i) blocks.push_back(PoolThreadCache::Alloc(size));
        }
        kept = blocks.back();  // one element stays in use
        blocks.pop_back();
        for (void* p : blocks) ASSERT_TRUE(PoolThreadCache::Free(p));
        std::unique_lock<std::mutex> hold(lock);
        cached = true;
        changed.notify_all();
        changed.wait(hold, [&] { return purged; });
        // The cache works on after the purge.
        void* again = PoolThreadCache::Alloc(64);
        EXPECT_NE(again, nullptr);
        EXPECT_TRUE(PoolThreadCache::Free(again));
        EXPECT_TRUE(PoolThreadCache::Free(kept));
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return cached; });
    }
    EXPECT_EQ(heap.GetUsedPoolBytes(), 256u);
    unsigned total = 0, used = 0, largest = 0;
    heap.GetStatistics(total, used, largest);
    const unsigned usedBefore = used;
    heap.Purge();
    unsigned chunks = 0;
    for (unsigned i = 0; i < Heap::kNumPools; ++i) chunks += heap.GetPool(i).GetNumChunks();
    EXPECT_EQ(chunks, 1u);  // only the chunk of the element in use
    heap.GetStatistics(total, used, largest);
    EXPECT_LT(used, usedBefore);
    EXPECT_EQ(heap.GetUsedPoolBytes(), 256u);
    {
        std::lock_guard<std::mutex> hold(lock);
        purged = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(heap.GetUsedPoolBytes(), 0u);
    EXPECT_TRUE(heap.CheckIntegrity());
}

// Elements parked in a thread's cache are free: listing the allocations with
// the pools must not report them as live.
TEST_F(CacheOnTestHeap, AllocationListingLeavesCachedElementsOut) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) blocks.push_back(PoolThreadCache::Alloc(64));
    void* kept = blocks.back();
    blocks.pop_back();
    for (void* p : blocks) ASSERT_TRUE(PoolThreadCache::Free(p));
    const unsigned treeBlocks = heap.GetAllocations(nullptr, 0, false);
    std::vector<Heap::AllocationInfo> info(64);
    const unsigned all = heap.GetAllocations(info.data(), unsigned(info.size()), true);
    ASSERT_EQ(all, treeBlocks + 1);
    EXPECT_TRUE(info[treeBlocks].isPoolBlock);
    EXPECT_TRUE(PoolThreadCache::Free(kept));
}

TEST_F(CacheOnTestHeap, ForeignPointersAreNotTaken) {
    void* tree = heap.TreeAlloc(100);
    void* odd = heap.MemPoolAlloc(24);  // the 24-byte pool is not cached
    int local = 0;
    EXPECT_FALSE(PoolThreadCache::Free(tree));
    EXPECT_FALSE(PoolThreadCache::Free(odd));
    EXPECT_FALSE(PoolThreadCache::Free(&local));
    void* p = PoolThreadCache::Alloc(32);
    EXPECT_TRUE(PoolThreadCache::Free(p));
    EXPECT_FALSE(PoolThreadCache::Free(p));  // a second free is not taken again
    heap.Free(tree);
    heap.Free(odd);
    EXPECT_TRUE(heap.CheckIntegrity());
}

// Elements handed out by one thread and taken back by another: each thread's
// own count is off, their sum is exact.
TEST_F(CacheOnTestHeap, CountsStayExactWhenAnotherThreadFrees) {
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) blocks.push_back(PoolThreadCache::Alloc(32));
    EXPECT_EQ(heap.GetUsedPoolBytes(), 50u * 32u);
    std::mutex lock;
    std::condition_variable changed;
    bool freed = false, checked = false;
    std::thread worker([&] {
        for (size_t i = 0; i < 30; ++i) ASSERT_TRUE(PoolThreadCache::Free(blocks[i]));
        std::unique_lock<std::mutex> hold(lock);
        freed = true;
        changed.notify_all();
        changed.wait(hold, [&] { return checked; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return freed; });
    }
    EXPECT_EQ(heap.GetUsedPoolBytes(), 20u * 32u);  // both threads still hold cached elements
    {
        std::lock_guard<std::mutex> hold(lock);
        checked = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(heap.GetUsedPoolBytes(), 20u * 32u);
    for (size_t i = 30; i < blocks.size(); ++i) ASSERT_TRUE(PoolThreadCache::Free(blocks[i]));
    EXPECT_EQ(heap.GetUsedPoolBytes(), 0u);
    heap.Purge();
    EXPECT_TRUE(heap.CheckIntegrity());
}

// Purges on one thread while another allocates and frees without pause: every
// element stays handed out once, and the counts and chunks come out exact
// once the worker has returned everything (the counts folded back by the
// flushes meet those the worker kept).
TEST_F(CacheOnTestHeap, PurgesWhileAnotherThreadAllocates) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::vector<unsigned char*> live;
        std::set<unsigned char*> liveSet;
        for (int round = 0; round < 20000; ++round) {
            const unsigned size = 8u << (round % 6);
            auto* p = static_cast<unsigned char*>(PoolThreadCache::Alloc(size));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(liveSet.insert(p).second) << "handed out twice, round " << round;
            std::memset(p, round & 0xFF, size - 4);
            live.push_back(p);
            if (live.size() > 40) {
                const auto at = live.begin() + static_cast<long>(live.size() / 3);
                unsigned char* q = *at;
                live.erase(at);
                liveSet.erase(q);
                for (unsigned i = 1; i < 4; ++i) ASSERT_EQ(q[i], q[0]);
                ASSERT_TRUE(PoolThreadCache::Free(q));
            }
        }
        for (unsigned char* p : live) ASSERT_TRUE(PoolThreadCache::Free(p));
        done = true;
    });
    while (!done) heap.Purge();
    worker.join();
    EXPECT_EQ(heap.GetUsedPoolBytes(), 0u);
    heap.Purge();
    unsigned chunks = 0;
    for (unsigned i = 0; i < Heap::kNumPools; ++i) chunks += heap.GetPool(i).GetNumChunks();
    EXPECT_EQ(chunks, 0u);  // every element came back
    EXPECT_TRUE(heap.CheckIntegrity());
}

// The allocator's inlined path on the DEFAULT heap while another thread
// purges it (every purge takes back each thread's cached elements): no
// element is handed out twice, none loses its bytes, and once the worker has
// returned everything the pools' count is where it started.
TEST(PoolThreadCacheFastPath, DefaultHeapPurgedWhileAnotherThreadAllocates) {
    Heap* def = HeapManager::GetHeap(0);
    ASSERT_NE(def, nullptr);
    const u32 poolBytesBefore = def->GetUsedPoolBytes();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::vector<unsigned char*> live;
        std::set<unsigned char*> liveSet;
        live.reserve(64);
        for (int round = 0; round < 20000; ++round) {
            const unsigned long size = (4ul << (round % 6)) + 1;  // 5 .. 129 bytes: classes 16 .. 256
            auto* p = static_cast<unsigned char*>(MemoryAllocation::Alloc(size, nullptr, 0, false, 16));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(liveSet.insert(p).second) << "handed out twice, round " << round;
            std::memset(p, round & 0xFF, size);
            live.push_back(p);
            if (live.size() > 40) {
                const auto at = live.begin() + static_cast<long>(live.size() / 3);
                unsigned char* q = *at;
                live.erase(at);
                liveSet.erase(q);
                for (unsigned i = 1; i < 5; ++i) ASSERT_EQ(q[i], q[0]);
                MemoryAllocation::Free(q, false);
            }
        }
        for (unsigned char* p : live) MemoryAllocation::Free(p, false);
        done = true;
    });
    while (!done) def->Purge();
    worker.join();
    EXPECT_EQ(def->GetUsedPoolBytes(), poolBytesBefore);
    EXPECT_TRUE(def->CheckIntegrity());
}

// The DEFAULT heap as the program uses it: blocks freed through the allocator
// park in the freeing thread's cache, and the allocation listing with the
// pools does not count them as live.
TEST(PoolThreadCacheFastPath, DefaultHeapListingLeavesFreedBlocksOut) {
    Heap* def = HeapManager::GetHeap(0);
    ASSERT_NE(def, nullptr);
    if (PoolThreadCache::GetHeap() != def) GTEST_SKIP() << "no thread cache on the DEFAULT heap in this build";
    void* blocks[20];
    auto round = [&] {
        for (void*& p : blocks) p = MemoryAllocation::Alloc(40, nullptr, 0, false, 16);
        for (void* p : blocks) MemoryAllocation::Free(p, false);
    };
    // Both rounds start with the caches empty, so the second takes from the
    // pool what the first did: any pool chunk it needs exists from here on.
    // (Elements a cache held before would have spared the first round some.)
    PoolThreadCache::FlushAll();
    round();
    PoolThreadCache::FlushAll();
    const unsigned before = def->GetAllocations(nullptr, 0, true);
    round();
    EXPECT_EQ(def->GetAllocations(nullptr, 0, true), before);
}
