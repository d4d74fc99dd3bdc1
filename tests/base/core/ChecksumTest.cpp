#include "base/core/Checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

// Every test runs twice: on the paths this processor picks (PCLMUL/SSSE3
// where present) and on the portable code forced by SetPortableChecksums.
class Checksum : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { previous = MathUtil::SetPortableChecksums(GetParam()); }
    void TearDown() override { MathUtil::SetPortableChecksums(previous); }
    bool previous = false;
};

INSTANTIATE_TEST_SUITE_P(Paths, Checksum, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Portable") : std::string("Native");
                         });

TEST_P(Checksum, PortablePathIsSelectedOnRequest) {
    if (GetParam()) {
        EXPECT_FALSE(MathUtil::Crc32UsesCarrylessMultiply());
        EXPECT_FALSE(MathUtil::Adler32UsesSsse3());
    } else {
        EXPECT_EQ(__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"),
                  MathUtil::Crc32UsesCarrylessMultiply());
        EXPECT_EQ(bool(__builtin_cpu_supports("ssse3")), MathUtil::Adler32UsesSsse3());
    }
    EXPECT_EQ(GetParam(), MathUtil::SetPortableChecksums(GetParam()));
}

TEST_P(Checksum, KnownValues) {
    EXPECT_EQ(MathUtil::Adler32("abc", 3, 1), 0x024D0127u);
    EXPECT_EQ(MathUtil::Adler32("abc", 0, 1234), 1234u);
    EXPECT_EQ(MathUtil::Adler32("abc", -3, 1234), 1234u);
    EXPECT_EQ(MathUtil::Adler32(nullptr, 3, 1234), 1u);

    EXPECT_EQ(MathUtil::Crc32("123456789", 9, 0), 0xCBF43926u);
    // Long enough for the accelerated paths (64 bytes and more): 1000 bytes
    // of 'a' (CRC-32 and Adler-32 worked out with the reference definitions).
    const std::string thousand(1000, 'a');
    EXPECT_EQ(MathUtil::Adler32(thousand.data(), 1000, 1), (((1000u * 1001u / 2u * 97u + 1000u) % 65521u) << 16) |
                                                            ((1u + 1000u * 97u) % 65521u));
    EXPECT_EQ(MathUtil::Crc32("123456789", 0, 77), 77u);
    EXPECT_EQ(MathUtil::Crc32(nullptr, 9, 77), 0u);
    unsigned first = MathUtil::Crc32("12345", 5, 0);
    EXPECT_EQ(MathUtil::Crc32("6789", 4, first), 0xCBF43926u);
}

// Both checksums must equal zlib's for any bytes, any length, any alignment,
// chained at any split point.
TEST_P(Checksum, EqualsZlibOnRandomBuffers) {
    std::mt19937 rng(12345);
    std::vector<unsigned char> data(200000);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    // All 0xFF stresses the Adler sums' overflow bound.
    std::vector<unsigned char> ones(100000, 0xFF);

    const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 63, 5550, 5551, 5552, 5553, 65536, 199990};
    for (const auto* buffer : {&data, &ones}) {
        for (size_t length : lengths) {
            if (length > buffer->size() - 8) continue;
            for (size_t offset : {0, 1, 3}) {
                const unsigned char* p = buffer->data() + offset;
                EXPECT_EQ(MathUtil::Crc32(p, int(length), 0), crc32(0, p, uInt(length))) << length;
                EXPECT_EQ(MathUtil::Adler32(p, int(length), 1), adler32(1, p, uInt(length))) << length;
            }
        }
    }
    for (int trial = 0; trial < 50; ++trial) {
        size_t length = rng() % data.size();
        size_t split = length ? rng() % length : 0;
        const unsigned char* p = data.data();
        unsigned crc = MathUtil::Crc32(p + split, int(length - split), MathUtil::Crc32(p, int(split), 0));
        unsigned adler =
            MathUtil::Adler32(p + split, int(length - split), MathUtil::Adler32(p, int(split), 1));
        EXPECT_EQ(crc, crc32(0, p, uInt(length)));
        EXPECT_EQ(adler, adler32(1, p, uInt(length)));
    }
}

}  // namespace
