// A Marrow file laid out field by field from the container and type-definition
// layouts, not by our writer: one stored section whose three regions hold a
// root object, three type definitions, a 16-bit object, two objects of mixed
// marshalling and the names. Read in both byte orders, with the short old
// header and with the old magic, it must give the same tree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

// A named namespace: the tests are compiled as unity sources.
namespace marrow_hand_file {

using marrow_test::file_ptr;

// Bytes of a file written in one byte order.
class image {
public:
    explicit image(bool Big) : Big(Big) {}
    void Word(u32 Value) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(u8(Value >> (Big ? 24 - 8 * i : 8 * i)));
    }
    void Half(u16 Value) {
        for (int i = 0; i < 2; ++i) Bytes.push_back(u8(Value >> (Big ? 8 - 8 * i : 8 * i)));
    }
    void Text(const char* Value) { Bytes.insert(Bytes.end(), Value, Value + std::strlen(Value) + 1); }
    void Raw(const u8* Data, size_t Size) { Bytes.insert(Bytes.end(), Data, Data + Size); }
    // A member record: type, then name and reference type (both fixed up), width 0, five zero words.
    void Member(u32 Type) {
        Word(Type);
        for (int i = 0; i < 7; ++i) Word(0);
    }
    void PadTo4() {
        while (Bytes.size() % 4) Bytes.push_back(0);
    }
    bool Big;
    std::vector<u8> Bytes;
};

// Offsets inside the section's expanded data.
constexpr u32 RootType = 16, MixedType = 144, HalfType = 304;
constexpr u32 HalfObject = 400;   // Start16Bit
constexpr u32 MixedObjects = 404; // Start8Bit
constexpr u32 Names = 420;        // "Items", "Name", "Half", "X", "Y", "Z", "W", "A", "B", "hi"
constexpr u32 NameItems = Names, NameName = 426, NameHalf = 431, NameX = 436, NameY = 438, NameZ = 440,
              NameW = 442, NameA = 444, NameB = 446, TextHi = 448, Expanded = 451;

std::vector<u8> Section(bool Big) {
    image s(Big);
    // Root: Items (count, pointer), Name (pointer), Half (pointer).
    s.Word(2);
    s.Word(0);
    s.Word(0);
    s.Word(0);
    s.Member(3);  // ReferenceToArrayMember Items -> MixedType
    s.Member(8);  // StringMember Name
    s.Member(2);  // ReferenceMember Half -> HalfType
    s.Member(0);
    s.Member(19);  // Int32Member X
    s.Member(15);  // Int16Member Y
    s.Member(12);  // UInt8Member Z
    s.Member(12);  // UInt8Member W
    s.Member(0);
    s.Member(15);  // Int16Member A
    s.Member(16);  // UInt16Member B
    s.Member(0);
    EXPECT_EQ(HalfObject, s.Bytes.size());
    s.Half(u16(-2));
    s.Half(0x1234);
    // Mixed objects: the writer's own byte order throughout; the marshalling
    // records say how to turn them.
    for (auto [x, y, z, w] : {std::tuple<u32, u16, u8, u8>{100000, u16(-3), 7, 200}, {u32(-5), 1234, 1, 2}}) {
        s.Word(x);
        s.Half(y);
        s.Bytes.push_back(z);
        s.Bytes.push_back(w);
    }
    EXPECT_EQ(Names, s.Bytes.size());
    for (const char* n : {"Items", "Name", "Half", "X", "Y", "Z", "W", "A", "B", "hi"}) s.Text(n);
    EXPECT_EQ(Expanded, s.Bytes.size());
    return s.Bytes;
}

// {from offset, to section, to offset}
const u32 Fixups[][3] = {
    {RootType + 4, 0, NameItems},   {RootType + 8, 0, MixedType},   {RootType + 36, 0, NameName},
    {RootType + 68, 0, NameHalf},   {RootType + 72, 0, HalfType},   {MixedType + 4, 0, NameX},
    {MixedType + 36, 0, NameY},     {MixedType + 68, 0, NameZ},     {MixedType + 100, 0, NameW},
    {HalfType + 4, 0, NameA},       {HalfType + 36, 0, NameB},      {4, 0, MixedObjects},
    {8, 0, TextHi},                 {12, 0, HalfObject},
};

struct layout {
    const char* Name;
    bool Big;
    u32 SectionArrayOffset;
    bool OldMagic;
};

std::vector<u8> File(const layout& L) {
    // Magic rows as listed (big-endian bytes); a little-endian file holds each word reversed.
    const u8 bigRow[16] = {0xB5, 0x95, 0x11, 0x0E, 0x4B, 0xB5, 0xA5, 0x6A,
                           0x50, 0x28, 0x28, 0xEB, 0x04, 0xB3, 0x78, 0x25};
    const u8 littleRow[16] = {0xC0, 0x6C, 0xDE, 0x29, 0x2B, 0x53, 0xA4, 0xBA,
                              0xA5, 0xB7, 0xF5, 0x25, 0xEE, 0xE2, 0x66, 0xF6};
    const u8 oldRow[16] = {0xCA, 0xB0, 0x67, 0xB8, 0x0F, 0xB1, 0x6D, 0xF8,
                           0x7E, 0x8C, 0x72, 0x84, 0x1E, 0x00, 0x19, 0x5E};
    const u8* row = L.OldMagic ? oldRow : L.Big ? bigRow : littleRow;
    image f(L.Big);
    for (int w = 0; w < 4; ++w) {
        f.Word(u32(row[4 * w]) << 24 | u32(row[4 * w + 1]) << 16 | u32(row[4 * w + 2]) << 8 | row[4 * w + 3]);
    }
    const u32 headerSize = 32 + L.SectionArrayOffset + 44;
    const std::vector<u8> section = Section(L.Big);
    const u32 dataSize = u32(section.size());
    const u32 fixupOffset = (headerSize + dataSize + 3) & ~3u;
    const u32 fixupCount = u32(std::size(Fixups));
    const u32 marshallOffset = fixupOffset + 12 * fixupCount;
    f.Word(headerSize);
    f.Word(0);  // HeaderFormat
    f.Word(0);
    f.Word(0);
    // Header: version, total size, CRC (never tested), section array offset and count,
    // root type and root object references, type tag; the rest zero.
    const u32 header[18] = {7, marshallOffset + 16, 0, L.SectionArrayOffset, 1, 0, RootType, 0, 0, 0x80000032};
    for (u32 i = 0; i < L.SectionArrayOffset / 4; ++i) f.Word(header[i]);
    // The section: stored, its regions, one fix-up array and one marshalling record.
    for (u32 w : {0u, headerSize, dataSize, dataSize, 4u, HalfObject, MixedObjects, fixupOffset, fixupCount,
                  marshallOffset, 1u}) {
        f.Word(w);
    }
    f.Raw(section.data(), section.size());
    f.PadTo4();
    for (const auto& fixup : Fixups) {
        for (u32 w : fixup) f.Word(w);
    }
    for (u32 w : {2u, MixedObjects, 0u, MixedType}) f.Word(w);
    return f.Bytes;
}

}  // namespace marrow_hand_file

using namespace marrow_hand_file;

TEST(MarrowHandWrittenFileTest, EveryLayoutReadsTheSameTree) {
    const std::string expected =
        "Items[0].X = 100000\n"
        "Items[0].Y = -3\n"
        "Items[0].Z = 7\n"
        "Items[0].W = 200\n"
        "Items[1].X = -5\n"
        "Items[1].Y = 1234\n"
        "Items[1].Z = 1\n"
        "Items[1].W = 2\n"
        "Name = \"hi\"\n"
        "Half.A = -2\n"
        "Half.B = 4660\n";
    const marrow_hand_file::layout layouts[] = {
        {"big-endian", true, 72, false},
        {"little-endian", false, 72, false},
        {"big-endian, old header", true, 60, false},
        {"little-endian, old header", false, 48, false},
        {"old magic as listed", true, 72, true},
        {"old magic word-reversed", false, 72, true},
    };
    for (const marrow_hand_file::layout& l : layouts) {
        log_recorder log;
        marrow_hand_file::file_ptr file(Load(marrow_hand_file::File(l)));
        ASSERT_TRUE(file) << l.Name << "\n" << log.All();
        EXPECT_EQ(expected, DumpOf(*file)) << l.Name;
    }
}
