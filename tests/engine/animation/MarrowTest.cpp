// The runtime's allocator over the engine's heaps: aligned blocks, and a
// request the heaps cannot hold refused without the out-of-memory handler,
// which would end the program.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/animation/Marrow.h"

namespace {

int handlerCalls = 0;
int CountingHandler(unsigned long, unsigned int&) {
    ++handlerCalls;
    return 0;  // give up: the allocation answers null
}

class MarrowAllocatorTest : public testing::Test {
protected:
    void SetUp() override {
        previous = MemoryAllocation::outOfMemCallback;
        MemoryAllocation::outOfMemCallback = &CountingHandler;
        handlerCalls = 0;
    }
    void TearDown() override { MemoryAllocation::outOfMemCallback = previous; }

    MemoryAllocation::OutOfMemCallback previous = nullptr;
};

TEST_F(MarrowAllocatorTest, BlocksAreAlignedToTheRequestAndAtLeast32) {
    const std::pair<std::size_t, std::uintptr_t> cases[] = {{4, 32}, {32, 32}, {64, 64}, {100, 128}, {256, 256}};
    for (auto [alignment, expected] : cases) {
        void* block = Marrow::CustomAllocator(nullptr, 0, alignment, 1000);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % expected, 0u) << alignment;
        Marrow::CustomDeallocator(nullptr, 0, block);
    }
    void* empty = Marrow::CustomAllocator(nullptr, 0, 4, 0);
    EXPECT_NE(empty, nullptr);
    Marrow::CustomDeallocator(nullptr, 0, empty);
    Marrow::CustomDeallocator(nullptr, 0, nullptr);
}

// Sizes a damaged file asks for: more than either memory bank holds.
TEST_F(MarrowAllocatorTest, RequestsTheHeapsCannotHoldAreRefused) {
    for (std::size_t size : {std::size_t(209715200), std::size_t(0x7FFFFFFF), std::size_t(0xFFFFFFFFu),
                             std::size_t(1) << 40}) {
        EXPECT_EQ(Marrow::CustomAllocator(nullptr, 0, 4, size), nullptr) << size;
        EXPECT_FALSE(Marrow::HeapsCanServe(size, 32)) << size;
    }
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_TRUE(Marrow::HeapsCanServe(1 << 20, 32));
    MemoryHint temp(2, 2);  // "TEMP" has no memory of its own: "DEFAULT" serves it
    EXPECT_TRUE(Marrow::HeapsCanServe(1 << 20, 32));
    EXPECT_FALSE(Marrow::HeapsCanServe(209715200, 32));
}

}  // namespace
