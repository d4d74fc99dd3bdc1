/*
 * Compares two CRC routines, CRC and the table-driven ComputeCRC<32>, with published check values
 * and with zlib's crc32. Despite the table's name, its entries are those of the reflected CRC-32
 * that zlib uses, so the results must be equal bit for bit at any alignment and length.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "ui_middleware/gear/Hash.h"

namespace {

using VeskGear::Hash::ComputeCRC;
using VeskGear::Hash::CRC;
using VeskGear::Private::CRC_CCITT;

TEST(Hash, TableEntriesKnownAnswers) {
    EXPECT_EQ(CRC_CCITT[0], 0u);
    EXPECT_EQ(CRC_CCITT[1], 0x77073096u);
    // Index 128 is shifted down to 1 in seven steps, and the eighth leaves the bare polynomial.
    EXPECT_EQ(CRC_CCITT[128], 0xEDB88320u);
    EXPECT_EQ(CRC_CCITT[255], 0x2D02EF8Du);
}

TEST(Hash, CheckValueAtEveryAlignment) {
    alignas(8) unsigned char buffer[16];
    for (int offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE(offset);
        std::memcpy(buffer + offset, "123456789", 9);
        EXPECT_EQ(CRC(buffer + offset, 9), 0xCBF43926u);
        EXPECT_EQ(ComputeCRC<32>(buffer + offset, 9, CRC_CCITT.data()), 0xCBF43926u);
    }
}

TEST(Hash, EmptyRangeIsZero) {
    // A real byte with size 0: reading it anyway would change the result.
    const unsigned char byte = 0x55;
    EXPECT_EQ(CRC(&byte, 0), 0u);
    EXPECT_EQ(ComputeCRC<32>(&byte, 0, CRC_CCITT.data()), 0u);
}

TEST(Hash, RandomBuffersMatchZlibAndReadExactlyTheirBytes) {
    std::mt19937 rng(23);
    for (int round = 0; round < 200; ++round) {
        unsigned size = rng() % 300;
        unsigned offset = rng() % 8;
        // Exactly sized heap copy: ASan reports any read past the range.
        std::vector<unsigned char> source(size);
        for (auto& b : source) b = static_cast<unsigned char>(rng());
        auto* block = new unsigned char[offset + size];
        // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
        if (size != 0) std::memcpy(block + offset, source.data(), size);
        uLong expected = crc32(0, source.data(), uInt(size));
        EXPECT_EQ(CRC(block + offset, size), expected);
        EXPECT_EQ(ComputeCRC<32>(block + offset, size, CRC_CCITT.data()), expected);
        delete[] block;
    }
}

TEST(Hash, ElementNamesHashTheirSixteenBitUnitsInMemoryOrder) {
    // "ab" as 16-bit units in host memory: 61 00 62 00.
    const char16_t name[] = u"ab";
    const unsigned char bytes[] = {0x61, 0x00, 0x62, 0x00};
    EXPECT_EQ(CRC(reinterpret_cast<const unsigned char*>(name), 4), crc32(0, bytes, 4));
}

}  // namespace
