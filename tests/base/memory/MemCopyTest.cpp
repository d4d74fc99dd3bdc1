/*
 * Checks a memory copy against a reference built through a separate buffer, and a memory fill
 * against guard bytes on both sides of the filled range.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory/MemCopy.h"

TEST(MemCopy, OverlappingRangesCopyAsIfThroughATemporary) {
    struct Case {
        long dstOffset;  // relative to src
        unsigned long n;
    } cases[] = {{1, 100}, {-8, 100}, {-32, 100}, {3, 7}, {-1, 64}, {33, 200}, {0, 50}};
    for (const Case& c : cases) {
        std::vector<unsigned char> buffer(512);
        // 7 is odd, so values repeat only after 256 bytes, and a byte copied from a wrong nearby
        // position shows up.
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 7 + 1);
        unsigned char* src = buffer.data() + 128;
        unsigned char* dst = src + c.dstOffset;
        std::vector<unsigned char> expected(buffer);
        std::vector<unsigned char> temp(src, src + c.n);
        std::memcpy(expected.data() + 128 + c.dstOffset, temp.data(), c.n);
        MemCopy(dst, src, c.n);
        EXPECT_EQ(buffer, expected) << "offset " << c.dstOffset << " n " << c.n;
    }
}

TEST(MemSet, FillsWithTheLowByteOnly) {
    std::vector<unsigned char> buffer(100, 0xEE);
    // 97 bytes from index 1 end at index 97, leaving 0 and 98 as guards.
    EXPECT_EQ(MemSet(buffer.data() + 1, 0x1AB, 97), buffer.data() + 1);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1], 0xAB);
    EXPECT_EQ(buffer[97], 0xAB);
    EXPECT_EQ(buffer[98], 0xEE);
    MemSet(buffer.data(), 0, 0);
    EXPECT_EQ(buffer[0], 0xEE);
}
