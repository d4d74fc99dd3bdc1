// Packed blocks, the zlib block coders and their factories.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "base/files/Compressor.h"
#include "base/files/Decompressor.h"
#include "base/files/Depack.h"
#include "tests/base/files/FilesTestSupport.h"

namespace {

using files_test::Bytes;

// Builds a 16-byte header of four big-endian words (magic, algorithm, unpacked size, packed size)
// followed by the data. Both sizes are written as given, without a check against the data, so that
// tests can make headers that lie.
Bytes Block(u32 algorithm, u32 unpacked, const Bytes& packed, u32 packedField) {
    Bytes b(16);
    const u32 fields[4] = {Depack::MAGIC, algorithm, unpacked, packedField};
    for (int f = 0; f < 4; ++f) {
        // The highest byte goes first: an unpacked size of 1000 is stored as 00 00 03 E8 in bytes
        // 8 to 11.
        for (int i = 0; i < 4; ++i) b[size_t(4 * f + i)] = u8(fields[f] >> (24 - 8 * i));
    }
    b.resize(16 + packed.size());
    std::copy(packed.begin(), packed.end(), b.begin() + 16);
    return b;
}

Bytes Zlib(const Bytes& data) {
    // compressBound gives the worst case; compress then replaces size with the real length, to
    // which the buffer is cut.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns Bytes.
    EXPECT_EQ(Z_OK, compress(out.data(), &size, data.data(), uLong(data.size())));
    out.resize(size);
    return out;
}

TEST(PackedBlockTest, UnpacksIntoAnAlignedBufferOfTheUnpackedSize) {
    const Bytes data = files_test::Compressible(1000);
    const Bytes z = Zlib(data);
    Bytes block = Block(1, 1000, z, u32(z.size()));
    unsigned char* out = nullptr;
    u32 size = 0;
    ASSERT_TRUE(Depack::Unpack(block.data(), u32(block.size()), out, size));
    EXPECT_EQ(1000u, size);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(out) % 32);
    EXPECT_EQ(0, std::memcmp(out, data.data(), 1000));
    out[1023] = 0;  // the buffer has room for 1,024 bytes (checked by the sanitizer)
    Depack::FreeBuffer(out);
}

TEST(PackedBlockTest, CorruptBlocksFailWithoutWritingOutOfBounds) {
    const Bytes data = files_test::Compressible(1000);
    const Bytes z = Zlib(data);
    Bytes truncatedZ(z.begin(), z.end() - 10);
    Bytes flipped = z;
    // Damages the middle and keeps the length, so the header still agrees with the data and only
    // decoding can notice.
    flipped[z.size() / 2] ^= 0x55;
    struct Case {
        const char* what;
        Bytes block;
        // Tells whether a failing Unpack sets the output pointer to null. A wrong magic leaves the
        // pointer alone; the other failures in the table clear it.
        bool touchesOutput;
    } cases[] = {
        {"wrong magic", [&] { Bytes b = Block(1, 1000, z, u32(z.size())); b[0] ^= 1; return b; }(), false},
        {"algorithm 0", Block(0, 1000, z, u32(z.size())), true},
        {"algorithm 4", Block(4, 1000, z, u32(z.size())), true},
        {"algorithm 2 (not built)", Block(2, 1000, z, u32(z.size())), true},
        {"packed size beyond the block", Block(1, 1000, z, u32(z.size()) + 1), true},
        {"packed size huge", Block(1, 1000, z, 0xFFFFFFF0u), true},
        {"unpacked size smaller", Block(1, 999, z, u32(z.size())), true},
        {"unpacked size larger", Block(1, 1001, z, u32(z.size())), true},
        {"unpacked size wraps when rounded", Block(1, 0xFFFFFFF0u, z, u32(z.size())), true},
        {"unpacked size beyond deflate's ratio", Block(1, 0x7FFFFFFFu, z, u32(z.size())), true},
        {"truncated stream", Block(1, 1000, truncatedZ, u32(truncatedZ.size())), true},
        {"damaged stream", Block(1, 1000, flipped, u32(flipped.size())), true},
        {"header only", Bytes(Block(1, 1000, {}, 0)), true},
    };
    // The huge sizes aim at 32-bit arithmetic: 0xFFFFFFF0 plus the 16 header bytes wraps to 0, and
    // so does 0xFFFFFFF0 rounded up to a multiple of 32.
    for (Case& c : cases) {
        unsigned char marker = 0;
        // Starting from a non-null address makes "set to null" and "left alone" tell apart.
        unsigned char* out = &marker;
        u32 size = 12345;
        EXPECT_FALSE(Depack::Unpack(c.block.data(), u32(c.block.size()), out, size)) << c.what;
        if (c.touchesOutput) {
            EXPECT_EQ(nullptr, out) << c.what;
        } else {
            EXPECT_EQ(&marker, out) << c.what;
        }
    }
    unsigned char* out = nullptr;
    u32 size = 0;
    // Two bytes are shorter than the header, so the length must be checked before any field is
    // read.
    Bytes tiny = {0xC0, 0x82};
    EXPECT_FALSE(Depack::Unpack(tiny.data(), u32(tiny.size()), out, size));
}

TEST(PackedBlockTest, BlockCodersComeFromTheFactoriesAndRespectCapacity) {
    std::unique_ptr<Compressor> compressor(
        GenericFactory<Compressor, String>::Instance()->Create(String("CompressorZLib"), false));
    std::unique_ptr<Decompressor> decompressor(
        GenericFactory<Decompressor, String>::Instance()->Create(String("DecompressorZLib"), false));
    ASSERT_TRUE(compressor && decompressor);
    // No BZ2 coder is registered, and the factory answers an unknown name with null.
    Decompressor* bz2 = GenericFactory<Decompressor, String>::Instance()->Create(String("DecompressorBZ2"), false);
    EXPECT_EQ(nullptr, bz2);
    EXPECT_TRUE(compressor->GetValidParameters().empty());

    Bytes data = files_test::Compressible(5000);
    Bytes packed(6000);
    // The size argument works both ways: the buffer's capacity going in, the number of bytes
    // written coming out.
    u32 packedSize = u32(packed.size());
    ASSERT_TRUE(compressor->CompressBlock(data.data(), u32(data.size()), packed.data(), packedSize));
    Bytes tooSmall(4000);
    u32 size = u32(tooSmall.size());
    EXPECT_FALSE(decompressor->DecompressBlock(packed.data(), packedSize, tooSmall.data(), size));
    Bytes out(5000);
    // Set again because the failed call above was given the same variable. With room for exactly
    // 5000 bytes the block must fit.
    size = u32(out.size());
    ASSERT_TRUE(decompressor->DecompressBlock(packed.data(), packedSize, out.data(), size));
    EXPECT_EQ(5000u, size);
    EXPECT_EQ(data, out);
    // One byte can't hold even the two-byte zlib header, so compression has to report failure.
    u32 one = 1;
    EXPECT_FALSE(compressor->CompressBlock(data.data(), u32(data.size()), packed.data(), one));
}

}  // namespace
