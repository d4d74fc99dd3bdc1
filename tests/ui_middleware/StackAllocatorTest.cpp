/*
 * Checks a stack allocator that hands out pieces aligned to 8 bytes from blocks whose sizes are
 * multiples of 4096. A marker remembers the current top, and freeing it drops what was allocated
 * since, together with blocks opened since. The empty marker empties the whole stack but keeps the
 * home block, a first block of 4096 bytes, for reuse. MemoryHooks records the allocations and
 * frees and can be told to refuse; each test declares it before the allocator, so it is still
 * there when the allocator's destructor frees its blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui_middleware/MemoryHooks.h"
#include "ui_middleware/StackAllocator.h"

namespace {

using vesk::StackAllocator;

// Serves as a tag that the hooks should receive unchanged; no Player lives at this address.
vesk::Player* const kPlayer = reinterpret_cast<vesk::Player*>(std::uintptr_t(0x7000));

TEST(StackAllocator, FreshAllocatorAndTheHomeBlock) {
    vesk_test::MemoryHooks hooks;
    {
        StackAllocator stack(kPlayer);
        EXPECT_EQ(stack.GetMarker(), StackAllocator::ms_emptyMarker);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(StackAllocator::ms_emptyMarker), ~std::uintptr_t(0));
        void* p = stack.Alloc(10);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(hooks.calls.size(), 2u);  // the block, then the block list
        EXPECT_EQ(hooks.calls[0].size, 4096u);
        EXPECT_EQ(hooks.calls[0].alignment, 8u);
        EXPECT_EQ(hooks.calls[0].player, kPlayer);
        EXPECT_EQ(stack.GetHomeBlock(), p);
        stack.FreeMarker(StackAllocator::ms_emptyMarker);
        ASSERT_EQ(stack.GetBlocks().Size(), 1u);
        EXPECT_EQ(stack.GetBlocks()[0].top, stack.GetBlocks()[0].base);
        EXPECT_TRUE(hooks.frees.empty());
    }
    EXPECT_TRUE(hooks.live.empty());
}

TEST(StackAllocator, AlignedPiecesAndNestedMarkers) {
    vesk_test::MemoryHooks hooks;
    StackAllocator stack(kPlayer);
    void* a = stack.Alloc(3);
    void* outer = stack.GetMarker();
    void* b = stack.Alloc(5);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    // The 3 bytes of a take up 8, so b starts at the next multiple.
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
    void* inner = stack.GetMarker();
    void* c = stack.Alloc(6000);  // a block of its own
    EXPECT_EQ(stack.GetBlocks().Size(), 2u);
    EXPECT_EQ(stack.GetBlocks()[1].size, 8192u);
    stack.FreeMarker(inner);
    EXPECT_EQ(stack.GetBlocks().Size(), 1u);
    // The marker was taken with a at 0 and b at 8, so the top returns to 16.
    EXPECT_EQ(stack.Alloc(5), static_cast<char*>(b) + 8);
    stack.FreeMarker(outer);
    EXPECT_EQ(stack.Alloc(5), b);
    (void)c;
}

TEST(StackAllocator, ExactlyTheRemainingSpaceOpensANewBlock) {
    vesk_test::MemoryHooks hooks;
    StackAllocator stack(nullptr);
    void* first = stack.Alloc(8);
    void* rest = stack.Alloc(4096 - 8);  // would end exactly at the block end
    EXPECT_EQ(stack.GetBlocks().Size(), 2u);
    EXPECT_EQ(stack.GetBlocks()[1].size, 4096u);  // the next multiple of 4096 above 4088
    EXPECT_EQ(rest, stack.GetBlocks()[1].base);
    stack.FreeMarker(StackAllocator::ms_emptyMarker);
    EXPECT_EQ(stack.GetBlocks().Size(), 1u);
    EXPECT_EQ(stack.GetBlocks()[0].base, first);
    // In the emptied block 4087 bytes round up to 4088, which ends short of 4096 and so fits.
    void* fits = stack.Alloc(4096 - 9);
    EXPECT_EQ(fits, first);
    EXPECT_EQ(stack.GetBlocks().Size(), 1u);
}

TEST(StackAllocator, ALargeFirstRequestIsNotTheHomeBlock) {
    vesk_test::MemoryHooks hooks;
    StackAllocator stack(kPlayer);
    void* p = stack.Alloc(5000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hooks.calls[0].size, 8192u);
    // A block of 8192 does not become the home block, so the empty marker gives it back to the
    // hook instead of keeping it.
    EXPECT_EQ(stack.GetHomeBlock(), nullptr);
    stack.FreeMarker(StackAllocator::ms_emptyMarker);
    EXPECT_EQ(stack.GetBlocks().Size(), 0u);
    ASSERT_EQ(hooks.frees.size(), 1u);
    EXPECT_EQ(hooks.frees[0], p);
    EXPECT_EQ(stack.GetMarker(), StackAllocator::ms_emptyMarker);
}

TEST(StackAllocator, SizesBeyondTheHookAndHookFailures) {
    vesk_test::MemoryHooks hooks;
    StackAllocator stack(kPlayer);
    // This is 0xFFFFF000, itself a multiple of 4096. The next multiple above it is 2^32, which no
    // longer fits 32 bits, so the request is turned down before the hook is asked.
    EXPECT_EQ(stack.Alloc(0xFFFFFFFFul - 4095), nullptr);
    EXPECT_EQ(stack.Alloc(1ul << 40), nullptr);
    EXPECT_TRUE(hooks.calls.empty());
    hooks.fail = true;
    EXPECT_EQ(stack.Alloc(16), nullptr);
    EXPECT_EQ(stack.GetBlocks().Size(), 0u);
    EXPECT_EQ(stack.GetMarker(), StackAllocator::ms_emptyMarker);
    hooks.fail = false;
    void* p = stack.Alloc(16);
    ASSERT_NE(p, nullptr);
    hooks.fail = true;
    EXPECT_EQ(stack.Alloc(5000), nullptr);  // a failed block pushes nothing
    EXPECT_EQ(stack.GetBlocks().Size(), 1u);
    hooks.fail = false;
    EXPECT_EQ(stack.Alloc(8), static_cast<char*>(p) + 16);
}

TEST(StackAllocator, DestructionFreesEveryBlock) {
    vesk_test::MemoryHooks hooks;
    {
        StackAllocator stack(kPlayer);
        stack.Alloc(100);
        stack.Alloc(5000);
        // After 5000 bytes the 8192 block has under 3200 left, so a third block is opened.
        stack.Alloc(7000);
        EXPECT_EQ(stack.GetBlocks().Size(), 3u);
    }
    EXPECT_TRUE(hooks.live.empty());
}

}  // namespace
