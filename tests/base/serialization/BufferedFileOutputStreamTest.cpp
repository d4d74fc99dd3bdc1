// The serializer's buffered stream: the file gets exactly the bytes a direct
// stream would write, across buffer refills, pieces larger than the buffer
// and a file too short for them.
#include <gtest/gtest.h>

#include <vector>

#include "base/files/MemoryFile.h"
#include "base/serialization/BufferedFileOutputStream.h"

namespace {

constexpr u32 kCapacity = BufferedFileOutputStream::kCapacity;

// Big-endian fields written by hand, as the expected bytes.
void Put16(std::vector<u8>& out, u16 v) { out.insert(out.end(), {u8(v >> 8), u8(v)}); }
void Put32(std::vector<u8>& out, u32 v) { out.insert(out.end(), {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}); }

// Writes a run of small fields that crosses the buffer several times, a
// piece larger than the buffer, a string and a float; returns the bytes.
std::vector<u8> WriteMix(BufferedFileOutputStream& stream) {
    std::vector<u8> expected;
    for (u32 i = 0; i < kCapacity; ++i) {  // 3 bytes a node, like the serializer's
        stream.WriteU8(u8(i));
        stream.WriteU16(u16(i * 7));
        expected.push_back(u8(i));
        Put16(expected, u16(i * 7));
    }
    std::vector<u8> large(kCapacity + 5);
    for (u32 i = 0; i < large.size(); ++i) large[i] = u8(i * 13 + 1);
    stream.WriteS32(-2);
    Put32(expected, 0xFFFFFFFEu);
    stream.WriteData(large.data(), u32(large.size()));
    expected.insert(expected.end(), large.begin(), large.end());
    stream.WriteString("abc");
    Put32(expected, 4);
    expected.insert(expected.end(), {'a', 'b', 'c', 0});
    stream.WriteF32(1.0f);
    Put32(expected, 0x3F800000u);
    stream.WriteData(large.data(), kCapacity - 1);  // fits an empty buffer, not the held bytes
    expected.insert(expected.end(), large.begin(), large.begin() + kCapacity - 1);
    return expected;
}

TEST(BufferedFileOutputStreamTest, FileGetsTheBytesInOrderAcrossRefillsAndLargePieces) {
    std::vector<u8> buffer(6 * kCapacity, 0xEE);
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    std::vector<u8> expected;
    {
        BufferedFileOutputStream stream(&file);
        stream.byteOrder = OutputStream::BYTE_ORDER_BIG;
        expected = WriteMix(stream);
        EXPECT_EQ(expected.size(), stream.Tell());  // held bytes count
    }
    ASSERT_EQ(expected.size(), file.Tell());
    EXPECT_EQ(expected, std::vector<u8>(buffer.begin(), buffer.begin() + expected.size()));
    EXPECT_EQ(0xEE, buffer[expected.size()]);
}

// A file that runs out keeps the prefix a direct stream would have left,
// and Flush reports the short write.
TEST(BufferedFileOutputStreamTest, ShortFileKeepsThePrefixAndFlushReportsIt) {
    std::vector<u8> buffer(kCapacity + kCapacity / 2);
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    BufferedFileOutputStream stream(&file);
    stream.byteOrder = OutputStream::BYTE_ORDER_BIG;
    const std::vector<u8> expected = WriteMix(stream);
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(buffer.size(), file.Tell());
    EXPECT_EQ(std::vector<u8>(expected.begin(), expected.begin() + buffer.size()), buffer);
}

TEST(BufferedFileOutputStreamTest, LittleOrderWritesLowByteFirst) {
    u8 buffer[8] = {};
    MemoryFile file(buffer, sizeof buffer, false);
    {
        BufferedFileOutputStream stream(&file);
        stream.WriteU16(0x0102);
        stream.WriteU32(0x03040506);
        EXPECT_EQ(0u, file.Tell());  // still held
    }
    EXPECT_EQ((std::vector<u8>{2, 1, 6, 5, 4, 3, 0, 0}), std::vector<u8>(buffer, buffer + 8));
}

}  // namespace
