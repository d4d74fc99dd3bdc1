// Whole-block zlib over our own streams: known streams written out by hand
// (RFC 1950 header 78 9C, fixed-Huffman deflate, Adler-32 trailer) and the
// statuses of short input, short room and no room.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "base/files/ZLibBlock.h"

namespace {

using Bytes = std::vector<unsigned char>;

// "a": one fixed block 4B 04 00; Adler-32 of "a" is 0x00620062.
const Bytes kStreamOfA = {0x78, 0x9C, 0x4B, 0x04, 0x00, 0x00, 0x62, 0x00, 0x62};
// Nothing: an empty final fixed block 03 00; Adler-32 of nothing is 1.
const Bytes kEmptyStream = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};

}  // namespace

TEST(ZLibBlockTest, CompressGivesTheStreamOfZlibsDefaultLevel) {
    const unsigned char a = 'a';
    Bytes out(64);
    unsigned long size = out.size();
    ASSERT_EQ(Z_OK, ZLibBlock::Compress(out.data(), size, &a, 1));
    out.resize(size);
    EXPECT_EQ(kStreamOfA, out);

    Bytes small(4);
    size = small.size();
    EXPECT_EQ(Z_BUF_ERROR, ZLibBlock::Compress(small.data(), size, &a, 1));
}

TEST(ZLibBlockTest, UncompressStatusesSizesAndConsumedBytes) {
    struct Case {
        const char* what;
        Bytes input;
        unsigned long room;
        int status;
        unsigned long produced;  // checked when status is Z_OK
        unsigned long consumed;  // checked when status is Z_OK
    };
    Bytes withTail = kStreamOfA;
    withTail.insert(withTail.end(), {0xEE, 0xEE});
    Bytes badAdler = kStreamOfA;
    badAdler.back() ^= 1;
    const Case cases[] = {
        {"whole stream", kStreamOfA, 16, Z_OK, 1, 9},
        {"bytes after the stream stay unread", withTail, 16, Z_OK, 1, 9},
        {"exact room", kStreamOfA, 1, Z_OK, 1, 9},
        {"empty stream without room", kEmptyStream, 0, Z_OK, 0, 8},
        {"output but no room", kStreamOfA, 0, Z_BUF_ERROR, 0, 0},
        {"stream cut short", Bytes(kStreamOfA.begin(), kStreamOfA.begin() + 5), 16, Z_DATA_ERROR, 0, 0},
        {"checksum wrong", badAdler, 16, Z_DATA_ERROR, 0, 0},
        {"not a zlib header", {0x78, 0x9D, 0x4B, 0x04, 0x00}, 16, Z_DATA_ERROR, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes out(c.room + 1, 0x55);
        unsigned long size = c.room;
        unsigned long consumed = c.input.size();
        EXPECT_EQ(c.status, ZLibBlock::Uncompress(out.data(), size, c.input.data(), consumed)) << c.what;
        if (c.status != Z_OK) continue;
        EXPECT_EQ(c.produced, size) << c.what;
        EXPECT_EQ(c.consumed, consumed) << c.what;
        if (c.produced == 1) {
            EXPECT_EQ('a', out[0]) << c.what;
        }
        EXPECT_EQ(0x55, out[c.produced]) << c.what << ": nothing written past the output";
    }
}
