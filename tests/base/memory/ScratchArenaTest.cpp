// Work on a scratch arena: served by the arena's block while it runs, left by
// a throw when the block cannot serve a request, and given back whole.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

int g_callbackCalls = 0;

int CountingCallback(unsigned long, unsigned int&) {
    ++g_callbackCalls;
    return 0;
}

class ScratchArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = MemoryAllocation::outOfMemCallback;
        MemoryAllocation::outOfMemCallback = &CountingCallback;
        g_callbackCalls = 0;
    }
    void TearDown() override { MemoryAllocation::outOfMemCallback = saved; }
    MemoryAllocation::OutOfMemCallback saved = nullptr;
};

// Each row: the arena's limit, the blocks the work makes (and keeps), whether
// the work ends. Whatever it made, also the blocks a throw left unreachable,
// goes back with the arena; the heap serves the thread again after.
TEST_F(ScratchArenaTest, WorkBeyondTheBlockIsLeftByAThrowAndNothingStays) {
    struct Row {
        u64 limit;
        unsigned blocks;
        unsigned blockBytes;
        bool done;
    };
    const Row rows[] = {
        {256u << 10, 100, 1000, true},    // 100 KB in a 256 KB block
        {256u << 10, 400, 1000, false},   // 400 KB: the block runs out
        {256u << 10, 3000, 100, false},   // pool elements: their chunks run out
        {64u << 20, 4000, 1000, false},   // limited by the heap's room, not by the limit
        {64u << 20, 1000, 1000, true},
    };
    SmallDefaultHeap small(4u << 20);
    if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    // The heap lays out its block on first use, and the first throw leaves its one-time state.
    for (unsigned blocks : {1u, 1000u}) {
        ScratchArena warm(64u << 10);
        warm.Run([blocks] {
            for (unsigned i = 0; i < blocks; ++i) (void)new char[1000];
        });
    }
    for (const Row& row : rows) {
        const u32 before = small.Get().GetUsedTreeBytes();
        u64 peak = 0;
        bool done = false;
        {
            ScratchArena arena(row.limit);
            ASSERT_TRUE(arena.IsOpen());
            // The block stays within the limit and leaves the heap its reserve.
            EXPECT_LE(small.Get().GetUsedTreeBytes() - before, row.limit + 64);
            EXPECT_TRUE(ScratchArena::DefaultHeapHasRoom(0));
            done = arena.Run([&] {
                auto* kept = new std::vector<char*>();  // never freed: goes with the block
                for (unsigned i = 0; i < row.blocks; ++i) kept->push_back(new char[row.blockBytes]);
            });
            peak = arena.PeakBytes();
            EXPECT_FALSE(ScratchArena::Active());
        }
        EXPECT_EQ(row.done, done) << row.blocks << " x " << row.blockBytes;
        if (row.done) {
            EXPECT_GE(peak, u64(row.blocks) * row.blockBytes);
        }
        EXPECT_EQ(before, small.Get().GetUsedTreeBytes()) << row.blocks << " x " << row.blockBytes;
        // The thread's requests reach the small heap again.
        std::unique_ptr<char[]> after(new char[10000]);
        EXPECT_GT(small.Get().GetUsedTreeBytes(), before);
    }
    EXPECT_EQ(0, g_callbackCalls) << "a request of the arena's work asked the out-of-memory callback";
}

// No arena opens where the heap has no room beyond its reserve; the room
// check counts the reserve.
TEST_F(ScratchArenaTest, AHeapWithoutRoomOpensNoArena) {
    SmallDefaultHeap small(1u << 20);
    if (!small.Installed()) GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
    const u64 reserve = ScratchArena::ReserveOf(small.Get());
    EXPECT_EQ(u64(1u << 17), reserve);
    EXPECT_TRUE(ScratchArena::DefaultHeapHasRoom((1u << 20) - reserve - 4096));
    EXPECT_FALSE(ScratchArena::DefaultHeapHasRoom((1u << 20) - reserve + 1));
    void* most = MemoryAllocation::TryAlloc((1u << 20) - reserve, 16);
    ASSERT_NE(nullptr, most);
    {
        ScratchArena arena(1u << 20);
        EXPECT_FALSE(arena.IsOpen());
        EXPECT_FALSE(arena.Run([] {}));
    }
    MemoryAllocation::FreeInline(most);
    ScratchArena arena(1u << 20);
    EXPECT_TRUE(arena.IsOpen());
}

}  // namespace
