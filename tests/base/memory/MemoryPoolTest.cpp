/*
 * Exercises a fixed-size element pool that carves 8192-byte chunks, and the small hash table that
 * it fills with free counts per chunk. The pool tests set the element size first, then allocate
 * whole chunks and free chosen elements, so the number of chunks a purge must release is known
 * beforehand. Several rely on allocation order: consecutive elements come from the same chunk
 * until it is full. The table is also tested alone, with keys picked to collide.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/memory/HashTable.h"
#include "base/memory/MemoryPool.h"
#include "base/memory/PointerCalcHash.h"

TEST(MemoryPool, PurgeFreesExactlyTheUnusedChunks) {
    MemoryPool pool;
    pool.SetElementSize(64);
    const unsigned perChunk = 8192 / 64;
    std::vector<void*> elements;
    // At 64 bytes an element, 128 fit in a chunk, so these 384 allocations fill three chunks
    // exactly.
    for (unsigned i = 0; i < 3 * perChunk; ++i) elements.push_back(pool.Alloc());
    ASSERT_EQ(pool.GetNumChunks(), 3u);
    // Chunks are filled one after the other: free all of the second chunk's
    // elements and half of the first's.
    for (unsigned i = perChunk; i < 2 * perChunk; ++i) pool.Free(elements[i]);
    // Every second element leaves 64 of 128 in use, so the first chunk has many free elements but
    // must survive the purge.
    for (unsigned i = 0; i < perChunk; i += 2) pool.Free(elements[i]);
    MemoryPool::PurgeResult result;
    pool.Purge(&result);
    EXPECT_EQ(result.freedChunks, 1u);
    EXPECT_EQ(result.chunksBefore, 3u);
    EXPECT_EQ(pool.GetNumChunks(), 2u);
    EXPECT_FALSE(pool.IsEmpty());
    // The remaining free elements are still handed out, none twice.
    std::set<void*> handed;
    // Exactly the 64 free elements left in the first chunk are taken. A link into the released
    // chunk still on the free list would be handed out here, and a lost one would force a new
    // chunk.
    for (unsigned i = 0; i < perChunk / 2; ++i) {
        void* p = pool.Alloc();
        EXPECT_TRUE(handed.insert(p).second);
    }
    EXPECT_EQ(pool.GetNumChunks(), 2u);
    // The result pointer is optional. Both remaining chunks are now fully in use, so nothing can
    // be released.
    pool.Purge(nullptr);
    EXPECT_EQ(pool.GetNumChunks(), 2u);
}

TEST(MemoryPool, PurgeHandlesMoreChunksThanTheCountingTableHolds) {
    MemoryPool pool;
    pool.SetElementSize(256);
    const unsigned perChunk = 8192 / 256;
    const unsigned chunks = 300;
    std::vector<void*> elements;
    for (unsigned i = 0; i < chunks * perChunk; ++i) elements.push_back(pool.Alloc());
    // Keep one element alive in every third chunk.
    for (unsigned i = 0; i < elements.size(); ++i) {
        // Only element 0 of chunks 0, 3, 6 up to 297 stays: 100 chunks survive with one element
        // each, and 200 are released.
        if ((i / perChunk) % 3 != 0 || i % perChunk != 0) pool.Free(elements[i]);
    }
    MemoryPool::PurgeResult result;
    pool.Purge(&result);
    EXPECT_EQ(result.chunksBefore, chunks);
    EXPECT_EQ(result.freedChunks, chunks - chunks / 3);
    unsigned chunkBytes = 0, usedBytes = 0;
    pool.WalkAllocations(nullptr, nullptr, nullptr, &chunkBytes, &usedBytes);
    EXPECT_EQ(chunkBytes, (chunks / 3) * 8192u);
    EXPECT_EQ(usedBytes, (chunks / 3) * 256u);
}

TEST(MemoryPool, GetNumberOfFreeLinksCountsPerChunk) {
    MemoryPool pool;
    pool.SetElementSize(64);
    const unsigned perChunk = 8192 / 64;
    std::vector<void*> elements;
    for (unsigned i = 0; i < 2 * perChunk; ++i) elements.push_back(pool.Alloc());
    // Maps an allocation index to its chunk; index 0 and index perChunk must fall into different
    // ones.
    auto chunkOf = [&](unsigned i) { return pool.GetChunkOfLink(static_cast<MemoryPool::Link*>(elements[i])); };
    MemoryPool::Chunk* first = chunkOf(0);
    MemoryPool::Chunk* second = chunkOf(perChunk);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    for (unsigned i = 0; i < 5; ++i) pool.Free(elements[i]);
    for (unsigned i = perChunk; i < perChunk + 2; ++i) pool.Free(elements[i]);

    MemoryPool::FreeLinkTable::Node slots[8];
    MemoryPool::FreeLinkTable table(8, slots);
    // The return value is the total over all chunks, 5 + 2, while the table receives the split by
    // chunk.
    EXPECT_EQ(pool.GetNumberOfFreeLinks(table), 7u);
    EXPECT_EQ(table.GetNumEntries(), 2u);
    EXPECT_EQ(table[first], 5u);
    EXPECT_EQ(table[second], 2u);

    // A table with room for one chunk: the other chunk's links still count in the result.
    MemoryPool::FreeLinkTable::Node one[1];
    MemoryPool::FreeLinkTable small(1, one);
    EXPECT_EQ(pool.GetNumberOfFreeLinks(small), 7u);
    EXPECT_EQ(small.GetNumEntries(), 1u);
    // Which chunk gets the single slot depends on the order of the free links, so either count is
    // accepted.
    const unsigned kept = small.Begin().GetValue();
    EXPECT_TRUE(kept == 5u || kept == 2u) << kept;

    MemoryPool empty;
    empty.SetElementSize(8);
    MemoryPool::FreeLinkTable none(4);
    EXPECT_EQ(empty.GetNumberOfFreeLinks(none), 0u);
    EXPECT_EQ(none.GetNumEntries(), 0u);
}

TEST(MemoryPool, WalkReportsOnlyElementsInUseAndStopsWhenAsked) {
    MemoryPool pool;
    pool.SetElementSize(128);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    pool.Free(b);
    std::vector<void*> seen;
    // The callback captures nothing, so the vector travels through the user pointer.
    auto collect = [](void* p, unsigned bytes, void* user) {
        EXPECT_EQ(bytes, 128u);
        static_cast<std::vector<void*>*>(user)->push_back(p);
        return true;
    };
    pool.WalkAllocations(nullptr, collect, &seen, nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<void*>{a, c}));
    seen.clear();
    auto first = [](void* p, unsigned, void* user) {
        static_cast<std::vector<void*>*>(user)->push_back(p);
        return false;
    };
    // Two elements are still in use, so a single entry shows that returning false ended the walk.
    pool.WalkAllocations(nullptr, first, &seen, nullptr, nullptr);
    EXPECT_EQ(seen.size(), 1u);
    pool.Free(a);
    pool.Free(c);
    // Holds without a purge: having no element in use is enough.
    EXPECT_TRUE(pool.IsEmpty());
}

TEST(MemoryPool, ChunkFailureGivesNull) {
    // Declared before the pool, so it is still alive when the pool's destructor runs.
    MemoryPool::ChunkSource none;
    none.allocate = [](void*, unsigned) -> void* { return nullptr; };
    none.release = [](void*, void*) {};
    MemoryPool pool;
    pool.SetElementSize(32);
    pool.SetMemoryCallbacks(&none);
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_TRUE(pool.IsEmpty());
}

TEST(HashTable, CollidingKeysAreFoundAndRemovedIndependently) {
    using Table = HashTable<void*, unsigned, PointerCalcHash<void*>, unsigned short>;
    Table::Node slots[8];
    Table table(8, slots);
    // Keys 8 apart share home slot 0 in an 8-slot table; 0x13 lands on 3.
    void* k1 = reinterpret_cast<void*>(0x10);
    void* k2 = reinterpret_cast<void*>(0x18);
    void* k3 = reinterpret_cast<void*>(0x13);
    void* k4 = reinterpret_cast<void*>(0x20);
    table.Add(k1, 1);
    table.Add(k2, 2);
    table.Add(k3, 3);
    table.Add(k4, 4);  // home 0 is taken twice over: lands on slot 2
    EXPECT_EQ(table[k1], 1u);
    EXPECT_EQ(table[k2], 2u);
    EXPECT_EQ(table[k3], 3u);
    EXPECT_EQ(table[k4], 4u);
    // k2 sits between k1 and k4 among the keys sharing home slot 0, so its removal must not cut
    // off the search for k4.
    table.Remove(k2);
    EXPECT_FALSE(table.Contains(k2));
    EXPECT_TRUE(table.Contains(k4));
    EXPECT_EQ(table[k4], 4u);
    EXPECT_TRUE(table.Find(k2) == table.End());
    unsigned sum = 0, count = 0;
    // Only the sum, 1 + 3 + 4, and the count are checked, so the order of iteration stays open.
    for (auto it = table.Begin(); it != table.End(); ++it) {
        sum += it.GetValue();
        ++count;
    }
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(sum, 8u);
    EXPECT_EQ(table.GetNumEntries(), 3u);
}
