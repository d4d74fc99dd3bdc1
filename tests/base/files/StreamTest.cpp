// Typed streams in both byte orders, memory streams and read-ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/files/DoubleBufferedFileInputStream.h"
#include "base/files/FileOutputStream.h"
#include "base/files/MemoryFile.h"
#include "base/files/MemoryInputStream.h"
#include "base/files/StdFile.h"
#include "tests/base/files/FilesTestSupport.h"

namespace {

using files_test::Bytes;
using files_test::Pattern;

// Writes through a FileOutputStream into a memory buffer.
struct Sink {
    // Members are built in declaration order, so buffer is zeroed before file wraps it, and file
    // exists before stream takes its address. Keep that order when adding fields.
    explicit Sink(s32 order) : file(buffer, sizeof buffer, false), stream(&file) { stream.byteOrder = order; }
    // Copies just the bytes before the write position, so the expected vectors in the tests also
    // pin the exact length written, not the full 512 bytes.
    std::vector<u8> Bytes() const { return std::vector<u8>(buffer, buffer + file.Tell()); }
    unsigned char buffer[512] = {};
    MemoryFile file;
    FileOutputStream stream;
};

// The value has high word 1 and low word 2. The byte order applies inside each 32-bit word, but
// the low word leads either way: big gives 00000002 00000001, which is not plain big-endian.
TEST(StreamTest, SixtyFourBitValuesAreLowWordFirst) {
    Sink big(OutputStream::BYTE_ORDER_BIG);
    big.stream.WriteU64(0x0000000100000002ull);
    EXPECT_EQ((std::vector<u8>{0, 0, 0, 2, 0, 0, 0, 1}), big.Bytes());
    Sink little(OutputStream::BYTE_ORDER_LITTLE);
    little.stream.WriteU64(0x0000000100000002ull);
    EXPECT_EQ((std::vector<u8>{2, 0, 0, 0, 1, 0, 0, 0}), little.Bytes());
    // Reads the writer's buffer directly, limited to the 8 bytes written, so the reader has to put
    // the words back in the same unusual order.
    MemoryInputStream in(big.buffer, 8, false);
    in.byteOrder = InputStream::BYTE_ORDER_BIG;
    EXPECT_EQ(0x0000000100000002ull, in.ReadU64());
}

TEST(StreamTest, SixteenBitOrders) {
    // Order 2 is here to show that the writer treats a value other than 1 as little-endian: 0x1234
    // comes out as 34 12 for both 0 and 2.
    for (s32 order : {0, 1, 2}) {
        Sink sink(order);
        sink.stream.WriteU16(0x1234);
        const std::vector<u8> expected = order == 1 ? std::vector<u8>{0x12, 0x34} : std::vector<u8>{0x34, 0x12};
        EXPECT_EQ(expected, sink.Bytes()) << order;
    }
}

// The stream carries no type tags, so the reads must repeat the writes in exactly the same
// sequence. A new type needs a write and a read at matching places.
TEST(StreamTest, EveryTypeRoundTripsInBothOrders) {
    for (s32 order : {0, 1}) {
        Sink sink(order);
        OutputStream& out = sink.stream;
        out.WriteBool(true);
        out.WriteS8(-5);
        out.WriteU16(0xBEEF);
        out.WriteS32(-123456);
        // This is 0x8000000000000007: the sign bit sits in the high word and the 7 in the low
        // word, so a reader that lost or swapped a word would return another value.
        out.WriteS64(std::numeric_limits<s64>::min() + 7);
        out.WriteF32(1.5f);
        out.WriteF64(-2.25e100);
        out.WriteString("hello");
        out.WriteVector3(Vector3(1, 2, 3));
        out.WriteQuaternion(Quaternion(0.5f, 1, 2, 3));
        out.WriteColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
        out.WriteIRect(IRect(-1, 2, 30, 40));
        out.WriteChunkHeader(0x41424344, 99);
        // The input stream is handed a pointer into this copy, so the vector has to stay alive and
        // unresized until the last read.
        std::vector<u8> bytes = sink.Bytes();
        MemoryInputStream in(bytes.data(), int(bytes.size()), false);
        in.byteOrder = order;
        EXPECT_TRUE(in.ReadBool());
        EXPECT_EQ(-5, in.ReadS8());
        EXPECT_EQ(0xBEEF, in.ReadU16());
        EXPECT_EQ(-123456, in.ReadS32());
        EXPECT_EQ(std::numeric_limits<s64>::min() + 7, in.ReadS64());
        // Exact comparison is right for floats here, because the bits are stored and restored
        // without any arithmetic or conversion to text.
        EXPECT_EQ(1.5f, in.ReadF32());
        EXPECT_EQ(-2.25e100, in.ReadF64());
        EXPECT_STREQ("hello", in.ReadString().c_str());
        Vector3 v = in.ReadVector3();
        EXPECT_EQ(3.0f, v.z);
        Quaternion q = in.ReadQuaternion();
        // The constructor takes w first, so 0.5 belongs to w and 3 to z. Checking the two ends of
        // the quaternion catches a reader that starts with x.
        EXPECT_EQ(0.5f, q.w);
        EXPECT_EQ(3.0f, q.z);
        Color c = in.ReadColor();
        EXPECT_EQ(0.4f, c.a);
        IRect r = in.ReadIRect();
        EXPECT_EQ(-1, r.x);
        EXPECT_EQ(40, r.height);
        // The header's first value is returned and the second, 99, comes back through the pointer.
        // The zero start ensures that the check below sees a value the call really stored.
        u32 size = 0;
        EXPECT_EQ(0x41424344u, in.ReadChunkHeader(&size));
        EXPECT_EQ(99u, size);
        // Reaching the end exactly shows that the reads together consumed as many bytes as the
        // writes produced, so no type has a different width on the two sides.
        EXPECT_TRUE(in.IsEos());
    }
}

// Known answers worked out by hand from the stream encodings and the IEEE single and
// double layouts (1.0f = 3F800000, -2.0f = C0000000, 0.5f = 3F000000,
// 0.25f = 3E800000, 0.75f = 3F400000, 1.5f = 3FC00000, 640.0f = 44200000,
// 480.0f = 43F00000; 0.1 = 3FB999999999999A, 1 + 2^-52 = 3FF0000000000001).
// A round trip through our own writer and reader cannot catch a mistake made
// the same way on both sides: each literal is written and read.
TEST(StreamTest, MathTypesAndF64HaveTheirHandDerivedBytes) {
    using V = std::vector<u8>;
    // The lambdas in the table capture nothing, which lets them convert to these plain function
    // pointers. Each check holds its own expectations instead of returning a result.
    struct Case {
        const char* what;
        void (*write)(OutputStream&);
        void (*check)(InputStream&);
        V big;
        V little;
    };
    const Case cases[] = {
        {"Vector2(1, -2)", [](OutputStream& o) { o.WriteVector2(Vector2(1.0f, -2.0f)); },
         [](InputStream& i) { EXPECT_EQ(Vector2(1.0f, -2.0f), i.ReadVector2()); },
         V{0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}, V{0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
        {"Vector3(0.5, 2, -0.25)", [](OutputStream& o) { o.WriteVector3(Vector3(0.5f, 2.0f, -0.25f)); },
         [](InputStream& i) { EXPECT_EQ(Vector3(0.5f, 2.0f, -0.25f), i.ReadVector3()); },
         V{0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xBE, 0x80, 0, 0}, V{0, 0, 0, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBE}},
        {"Vector4(1, 2, 3, 4)", [](OutputStream& o) { o.WriteVector4(Vector4(1, 2, 3, 4)); },
         [](InputStream& i) { EXPECT_EQ(Vector4(1, 2, 3, 4), i.ReadVector4()); },
         V{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, 0x40, 0x80, 0, 0},
         V{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40}},
        {"IVector2(-1, 258)", [](OutputStream& o) { o.WriteIVector2(IVector2(-1, 258)); },
         [](InputStream& i) { EXPECT_EQ(IVector2(-1, 258), i.ReadIVector2()); },
         V{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 2}, V{0xFF, 0xFF, 0xFF, 0xFF, 2, 1, 0, 0}},
        {"IVector3(1, -2, 0x01020304)", [](OutputStream& o) { o.WriteIVector3(IVector3(1, -2, 0x01020304)); },
         [](InputStream& i) { EXPECT_EQ(IVector3(1, -2, 0x01020304), i.ReadIVector3()); },
         V{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4}, V{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}},
        {"IVector4(5, 6, -7, 8)", [](OutputStream& o) { o.WriteIVector4(IVector4(5, 6, -7, 8)); },
         [](InputStream& i) { EXPECT_EQ(IVector4(5, 6, -7, 8), i.ReadIVector4()); },
         V{0, 0, 0, 5, 0, 0, 0, 6, 0xFF, 0xFF, 0xFF, 0xF9, 0, 0, 0, 8},
         V{5, 0, 0, 0, 6, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0}},
        // Quaternion: w first, as declared.
        {"Quaternion(w 1, x 0.5, y -1, z 2)", [](OutputStream& o) { o.WriteQuaternion(Quaternion(1.0f, 0.5f, -1.0f, 2.0f)); },
         [](InputStream& i) { EXPECT_EQ(Quaternion(1.0f, 0.5f, -1.0f, 2.0f), i.ReadQuaternion()); },
         V{0x3F, 0x80, 0, 0, 0x3F, 0, 0, 0, 0xBF, 0x80, 0, 0, 0x40, 0, 0, 0},
         V{0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x40}},
        {"Color(0.25, 0.5, 0.75, 1)", [](OutputStream& o) { o.WriteColor(Color(0.25f, 0.5f, 0.75f, 1.0f)); },
         [](InputStream& i) { EXPECT_EQ(Color(0.25f, 0.5f, 0.75f, 1.0f), i.ReadColor()); },
         V{0x3E, 0x80, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0x40, 0, 0, 0x3F, 0x80, 0, 0},
         V{0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F}},
        {"FRect(1.5, -0.5, 640, 480)", [](OutputStream& o) { o.WriteFRect(FRect(1.5f, -0.5f, 640.0f, 480.0f)); },
         [](InputStream& i) {
             // Compared field by field, so a failure names the field that moved. The four values
             // differ, so two swapped fields cannot pass.
             FRect r = i.ReadFRect();
             EXPECT_EQ(1.5f, r.x);
             EXPECT_EQ(-0.5f, r.y);
             EXPECT_EQ(640.0f, r.width);
             EXPECT_EQ(480.0f, r.height);
         },
         V{0x3F, 0xC0, 0, 0, 0xBF, 0, 0, 0, 0x44, 0x20, 0, 0, 0x43, 0xF0, 0, 0},
         V{0, 0, 0xC0, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0x20, 0x44, 0, 0, 0xF0, 0x43}},
        {"IRect(-3, 4, 100, 0x7FFFFFFF)", [](OutputStream& o) { o.WriteIRect(IRect(-3, 4, 100, 0x7FFFFFFF)); },
         [](InputStream& i) {
             IRect r = i.ReadIRect();
             EXPECT_EQ(-3, r.x);
             EXPECT_EQ(4, r.y);
             EXPECT_EQ(100, r.width);
             // The largest s32 has one byte, 7F, unlike the others, so its place shows the byte
             // order: first in big, last in little.
             EXPECT_EQ(0x7FFFFFFF, r.height);
         },
         V{0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 4, 0, 0, 0, 100, 0x7F, 0xFF, 0xFF, 0xFF},
         V{0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 100, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        // F64: the low 32-bit word first, each word in the stream's order.
        {"F64 0.1", [](OutputStream& o) { o.WriteF64(0.1); }, [](InputStream& i) { EXPECT_EQ(0.1, i.ReadF64()); },
         V{0x99, 0x99, 0x99, 0x9A, 0x3F, 0xB9, 0x99, 0x99}, V{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
        {"F64 1 + 2^-52", [](OutputStream& o) { o.WriteF64(1.0 + 0x1p-52); },
         [](InputStream& i) { EXPECT_EQ(1.0 + 0x1p-52, i.ReadF64()); }, V{0, 0, 0, 1, 0x3F, 0xF0, 0, 0},
         V{1, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"F64 -2.5", [](OutputStream& o) { o.WriteF64(-2.5); }, [](InputStream& i) { EXPECT_EQ(-2.5, i.ReadF64()); },
         V{0, 0, 0, 0, 0xC0, 0x04, 0, 0}, V{0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
    };
    for (const Case& c : cases) {
        for (s32 order : {OutputStream::BYTE_ORDER_BIG, OutputStream::BYTE_ORDER_LITTLE}) {
            // A failure inside a check lambda reports the lambda's own line, which is the same for
            // both orders. The trace adds the case and the order.
            SCOPED_TRACE(std::string(c.what) + (order == OutputStream::BYTE_ORDER_BIG ? " big" : " little"));
            const V& expected = order == OutputStream::BYTE_ORDER_BIG ? c.big : c.little;
            Sink sink(order);
            c.write(sink.stream);
            EXPECT_EQ(expected, sink.Bytes());
            // The reader gets the literal, not the sink's output, so it is tested on its own even
            // when the writer's check has just failed. The copy provides non-const bytes.
            V literal = expected;
            MemoryInputStream in(literal.data(), int(literal.size()), false);
            in.byteOrder = order;
            c.check(in);
            EXPECT_TRUE(in.IsEos());
        }
    }
}

// The stored length counts the terminating NUL, so an empty string still takes five bytes: the
// length 1 in four bytes, then the NUL.
TEST(StreamTest, EmptyStringIsLengthOneAndANul) {
    Sink sink(1);
    sink.stream.WriteString("");
    EXPECT_EQ((std::vector<u8>{0, 0, 0, 1, 0}), sink.Bytes());
    MemoryInputStream in(sink.buffer, 5, false);
    in.byteOrder = 1;
    EXPECT_STREQ("", in.ReadString().c_str());
}

// No byte order is set, and the results do not depend on it: 3, 0, 0, 0 read big-endian is
// 0x03000000, which is also cut down to the three bytes that remain.
TEST(StreamTest, HostileStringLengthsAreBoundedByTheStream) {
    struct Case {
        std::vector<u8> bytes;
        const char* text;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, "ab"},         // length far beyond the data
        {{3, 0, 0, 0, 'x', 'y', 'z'}, "xyz"},               // no terminating NUL
        {{4, 0, 0, 0, 'x', 0, 'z', 0}, "x"},                // text up to the first NUL
        {{0, 0, 0, 0}, ""},                                 // zero length
        {{9, 0}, ""},                                       // the length itself is cut
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = c.bytes;
        MemoryInputStream in(bytes.data(), int(bytes.size()), false);
        EXPECT_STREQ(c.text, in.ReadString().c_str());
        // The whole stored length is consumed, not just the text returned: in the third case the
        // text stops at "x", yet the bytes after its NUL are passed over too.
        EXPECT_TRUE(in.IsEos());
    }
}

TEST(StreamTest, MemoryStreamShortReadsAndSkipsAreReportedAndClamped) {
    u8 data[5] = {1, 2, 3, 4, 5};
    MemoryInputStream in(data, 5, false);
    u8 out[8];
    // The fill marks untouched bytes. Asking for 8 with 5 available copies those 5, returns false
    // and leaves out[5] at 0xAA.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_FALSE(in.ReadData(out, 8));
    EXPECT_EQ(5, out[4]);
    EXPECT_EQ(0xAA, out[5]);
    EXPECT_TRUE(in.IsEos());
    // Moving back from the end makes the data readable again. From 2, a skip of 10 would reach 12,
    // so it stops at 5 and returns false.
    in.SetCurrentPosition(2);
    EXPECT_FALSE(in.Skip(10));
    EXPECT_EQ(5u, in.Tell());
    EXPECT_EQ(0u, in.ReadU32());  // nothing there: zeros, not garbage
    in.SetCurrentPosition(100);
    EXPECT_EQ(5u, in.Tell());
}

TEST(StreamTest, FileStreamReportsAShortWrite) {
    u8 buffer[6] = {};
    MemoryFile file(buffer, sizeof buffer, false);
    FileOutputStream stream(&file);
    const u8 bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(stream.WriteData(bytes, 4));
    // A write that does not fit is not rolled back: the first two bytes land in the last two
    // places, and false tells the caller that the rest was lost.
    EXPECT_FALSE(stream.WriteData(bytes, 4));  // room for two
    EXPECT_EQ((std::vector<u8>{1, 2, 3, 4, 1, 2}), std::vector<u8>(buffer, buffer + 6));
    EXPECT_FALSE(stream.WriteData(bytes, 1));  // full
    // Writing nothing succeeds even though the buffer is full, so false means that bytes were
    // dropped, not that there is no room.
    EXPECT_TRUE(stream.WriteData(bytes, 0));
}

class DoubleBufferedTest : public files_test::DiscFixture {};

TEST_F(DoubleBufferedTest, DeliversTheRegionInOrderAndEndsExactly) {
    const Bytes data = Pattern(150, 3);
    WriteFile("f.bin", data);
    StdFile file("f.bin", File::FILE_ACCESS_READ);
    // The region is bytes 20 to 119 of a 150-byte file. The 30 bytes after it make sure that the
    // stream stops at its region's end, not at the file's.
    DoubleBufferedFileInputStream in(file, 20, 100, 64);
    EXPECT_EQ(100u, in.Length());
    u8 out[100];
    // Reads one byte at a time so the end flag is checked after each: it must stay false through
    // the 99th byte and turn true with the 100th, not one read later.
    for (int i = 0; i < 99; ++i) {
        ASSERT_TRUE(in.ReadData(out + i, 1));
        ASSERT_FALSE(in.IsEos()) << i;
    }
    ASSERT_TRUE(in.ReadData(out + 99, 1));
    EXPECT_TRUE(in.IsEos());
    EXPECT_EQ(0, std::memcmp(out, data.data() + 20, 100));
    EXPECT_FALSE(in.ReadData(out, 1));

    // Reset goes back to the region's start, not the file's, and clears the end. Skipping 90 then
    // lands on file byte 20 + 90 = 110, leaving the last ten bytes.
    in.Reset();
    EXPECT_FALSE(in.IsEos());
    EXPECT_TRUE(in.Skip(90));
    ASSERT_TRUE(in.ReadData(out, 10));
    EXPECT_EQ(0, std::memcmp(out, data.data() + 110, 10));
}

// The file has 70 bytes and the region starts at 10, so 60 of the requested 1000 exist. The read
// fails, and afterwards the length is the 60 bytes really there.
TEST_F(DoubleBufferedTest, ARegionBeyondTheFileIsAShortRead) {
    WriteFile("f.bin", Pattern(70, 4));
    StdFile file("f.bin", File::FILE_ACCESS_READ);
    DoubleBufferedFileInputStream in(file, 10, 1000, 64);
    std::vector<u8> out(1000);
    EXPECT_FALSE(in.ReadData(out.data(), 1000));
    EXPECT_TRUE(in.IsEos());
    EXPECT_EQ(60u, in.Length());

    // A region of length zero is at its end before the first read, although the file itself has
    // data at offset 0.
    DoubleBufferedFileInputStream empty(file, 0, 0, 64);
    EXPECT_TRUE(empty.IsEos());
    EXPECT_FALSE(empty.ReadData(out.data(), 1));
}

}  // namespace
