#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/os/OSMemory.h"

// The arenas are process-wide; a test binary that also links the heaps has
// claimed them already (low bound == high bound), so only invariants are checked.
TEST(OSMemory, ArenasAreAlignedDisjointAndUsable) {
    auto* lo1 = static_cast<unsigned char*>(OSGetMEM1ArenaLo());
    auto* hi1 = static_cast<unsigned char*>(OSGetMEM1ArenaHi());
    auto* lo2 = static_cast<unsigned char*>(OSGetMEM2ArenaLo());
    auto* hi2 = static_cast<unsigned char*>(OSGetMEM2ArenaHi());
    ASSERT_LE(lo1, hi1);
    ASSERT_LE(lo2, hi2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(hi1) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(hi2) % 32, 0u);
    EXPECT_TRUE(hi1 <= lo2 || hi2 <= lo1);
    EXPECT_TRUE(OSIsArenaAddress(hi1 - 1));
    EXPECT_TRUE(OSIsArenaAddress(hi2 - 1));
    EXPECT_FALSE(OSIsArenaAddress(hi1));
    int local = 0;
    EXPECT_FALSE(OSIsArenaAddress(&local));
    // The last bytes of both arenas are writable memory.
    std::memset(hi1 - 64, 0x5A, 64);
    std::memset(hi2 - 64, 0xA5, 64);
    EXPECT_EQ(hi1[-1], 0x5A);
    EXPECT_EQ(hi2[-1], 0xA5);
}

TEST(OSMemory, LowBoundMovesOnlyWithinTheArena) {
    auto* lo = static_cast<unsigned char*>(OSGetMEM2ArenaLo());
    auto* hi = static_cast<unsigned char*>(OSGetMEM2ArenaHi());
    OSSetMEM2ArenaLo(hi + 4096);  // beyond the end: clamped
    EXPECT_EQ(OSGetMEM2ArenaLo(), hi);
    OSSetMEM2ArenaLo(lo);
    EXPECT_EQ(OSGetMEM2ArenaLo(), lo);
}
