// A 64-bit big-endian Marrow file laid out field by field, whose marshalling
// records are all checked before any is applied: a record whose objects lie
// over a type definition that the section's records use could change that
// definition after its check. Such a section is refused, and so is one whose
// records together would walk more members, or span more bytes, than the
// reader allows a section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

// A named namespace: the tests are compiled as unity sources.
namespace marrow_marshall_overlap {

using marrow_test::file_ptr;

// Big-endian words.
void PutBig(std::vector<u8>* Bytes, u32 Value) {
    for (int i = 0; i < 4; ++i) Bytes->push_back(u8(Value >> (24 - 8 * i)));
}

// A 64-bit member record: type (4 bytes), name and reference type (8 bytes
// each), width, three extra words and an 8-byte ignored word; all but the type
// and the width zero.
void PutMember(std::vector<u8>* Bytes, u32 Type, u32 Width = 0) {
    PutBig(Bytes, Type);
    for (int i = 0; i < 4; ++i) PutBig(Bytes, 0);
    PutBig(Bytes, Width);
    for (int i = 0; i < 5; ++i) PutBig(Bytes, 0);
}

// Offsets inside the section's expanded data: the root object (one int32),
// V = {Int32}, U = {Inline V}, R = {Int32, Int32}, then two int32 objects
// that the records turn.
constexpr u32 RootObject = 0, TypeV = 8, TypeU = 96, TypeR = 184, Objects = 316, Expanded = 324;
constexpr u32 UReference = TypeU + 12;  // U's inline member's reference-type pointer
// With a wide type, W = {Int32[width]} follows R and everything after moves on
// by W's two records.
constexpr u32 TypeW = Objects, WideShift = 88;

struct record {
    u32 Count;
    u32 Offset;
    u32 TypeOffset;
};

// Extra: zero int32 objects after the two at Objects, from Expanded on.
// WideWidth: not zero, the section holds W of that width (see TypeW).
std::vector<u8> File(const std::vector<record>& Records, u32 Extra = 0, u32 WideWidth = 0) {
    const u32 shift = WideWidth ? WideShift : 0;
    std::vector<u8> s;
    PutBig(&s, 7);  // the root object
    PutBig(&s, 0);
    PutMember(&s, 19);  // V: Int32Member
    PutMember(&s, 0);
    PutMember(&s, 1);  // U: InlineMember -> V
    PutMember(&s, 0);
    PutMember(&s, 19);  // R: Int32Member, Int32Member
    PutMember(&s, 19);
    PutMember(&s, 0);
    if (WideWidth) {
        PutMember(&s, 19, WideWidth);  // W: Int32Member[WideWidth]
        PutMember(&s, 0);
    }
    const u32 objects = Objects + shift;
    EXPECT_EQ(objects, s.size());
    PutBig(&s, 5);
    PutBig(&s, 6);
    EXPECT_EQ(Expanded + shift, s.size());
    s.resize(s.size() + 4 * std::size_t(Extra), 0);
    const u32 expanded = u32(s.size());

    // Magic (64-bit, big-endian), header size and format.
    std::vector<u8> f = {0xE3, 0xD4, 0x95, 0x31, 0x62, 0x4F, 0xDC, 0x20,
                         0x3A, 0xD0, 0x36, 0xCC, 0x89, 0xFF, 0x82, 0xB1};
    const u32 headerSize = 32 + 72 + 44;
    const u32 fixupOffset = headerSize + expanded;
    const u32 marshallOffset = fixupOffset + 12;
    const u32 total = marshallOffset + 16 * u32(Records.size());
    for (u32 w : {headerSize, 0u, 0u, 0u}) PutBig(&f, w);
    // Header: version, total size, CRC, section array offset and count,
    // root type and root object references, type tag, the rest zero.
    const u32 header[18] = {7, total, 0, 72, 1, 0, TypeV, 0, RootObject, 0x80000032};
    for (u32 w : header) PutBig(&f, w);
    // The one section: stored, 32-bit words up to the objects.
    for (u32 w : {0u, headerSize, expanded, expanded, 8u, objects, objects, fixupOffset, 1u, marshallOffset,
                  u32(Records.size())}) {
        PutBig(&f, w);
    }
    f.insert(f.end(), s.begin(), s.end());
    for (u32 w : {UReference, 0u, TypeV}) PutBig(&f, w);
    for (const record& r : Records) {
        for (u32 w : {r.Count, r.Offset, 0u, r.TypeOffset}) PutBig(&f, w);
    }
    EXPECT_EQ(total, f.size());
    return f;
}

}  // namespace marrow_marshall_overlap

namespace mo = marrow_marshall_overlap;

TEST(MarrowMarshallOverlapTest, RecordsTurningTheirSectionsTypesAreRefused) {
    const std::string overlap = "lies over a type definition";
    struct row {
        const char* Name;
        std::vector<mo::record> Records;
        std::string Refusal;  // empty: the file loads
    } rows[] = {
        {"records over the objects only",
         {{2, mo::Objects, mo::TypeV}, {1, mo::Objects, mo::TypeR}, {1, mo::Objects + 4, mo::TypeU}},
         ""},
        // R turns U's reference-type pointer, which the next record follows.
        {"a record over a type a later record uses",
         {{1, mo::UReference, mo::TypeR}, {1, mo::Objects, mo::TypeU}},
         "Marshalling record 0 of section 0 (1 objects at 108) " + overlap},
        {"a record over a type an earlier record used",
         {{1, mo::Objects, mo::TypeU}, {1, mo::UReference, mo::TypeR}},
         "Marshalling record 1 of section 0 (1 objects at 108) " + overlap},
        {"a record over its own type",
         {{1, mo::TypeR + 44, mo::TypeR}},
         "Marshalling record 0 of section 0 (1 objects at 228) " + overlap},
        {"a record over the end record of a used type",
         {{1, mo::TypeV + 44, mo::TypeV}, {1, mo::Objects, mo::TypeV}},
         "Marshalling record 0 of section 0 (1 objects at 52) " + overlap},
    };
    for (const row& r : rows) {
        log_recorder log;
        mo::file_ptr file(Load(mo::File(r.Records)));
        if (r.Refusal.empty()) {
            ASSERT_TRUE(file) << r.Name << "\n" << log.All();
            EXPECT_EQ("(unnamed) = 7\n", DumpOf(*file)) << r.Name;
        } else {
            EXPECT_FALSE(file) << r.Name;
            EXPECT_TRUE(log.HasPart(r.Refusal)) << r.Name << "\n" << log.All();
            EXPECT_TRUE(log.Has("ReadEntireFileFromReader: Failed to marshall section: 0")) << r.Name;
        }
    }
}

// Each record below walks 2^18 objects of one member over the same megabyte;
// the reader allows a section 2^27 member visits in all, so 512 such records
// load and a 513th refuses the section before any object is turned. Before
// the bound held per record only, 20,000 records kept a loader busy for a
// minute.
TEST(MarrowMarshallOverlapTest, RecordsTogetherWalkingTooManyMembersAreRefused) {
    constexpr u32 PerRecord = u32(1) << 18;
    for (u32 count : {512u, 513u}) {
        const std::vector<mo::record> records(count, mo::record{PerRecord, mo::Expanded, mo::TypeV});
        log_recorder log;
        mo::file_ptr file(Load(mo::File(records, PerRecord)));
        if (count == 512) {
            ASSERT_TRUE(file) << log.All();
            EXPECT_EQ("(unnamed) = 7\n", DumpOf(*file));
        } else {
            EXPECT_FALSE(file);
            EXPECT_TRUE(log.Has("Marshalling records 0 to 512 of section 0 ask for more than 134217728 member "
                                "visits together"))
                << log.All();
            EXPECT_TRUE(log.Has("ReadEntireFileFromReader: Failed to marshall section: 0")) << log.All();
        }
    }
}

// One record may name a single member that is an array of a megabyte of
// words: one visit, a megabyte turned. Records over the same bytes count
// each time, so 512 such records (2^29 bytes) load and a 513th refuses the
// section before any object is turned. Before the records' bytes were
// bounded, a 4 MB file of such records kept a loader busy for half a minute.
TEST(MarrowMarshallOverlapTest, RecordsTogetherSpanningTooManyBytesAreRefused) {
    constexpr u32 Width = u32(1) << 18;
    const u32 wide = mo::Expanded + mo::WideShift;  // the first word after the two objects
    for (u32 count : {1u, 512u, 513u}) {
        const std::vector<mo::record> records(count, mo::record{1, wide, mo::TypeW});
        log_recorder log;
        mo::file_ptr file(Load(mo::File(records, Width, Width)));
        if (count <= 512) {
            ASSERT_TRUE(file) << count << "\n" << log.All();
            EXPECT_EQ("(unnamed) = 7\n", DumpOf(*file)) << count;
        } else {
            EXPECT_FALSE(file);
            EXPECT_TRUE(log.Has("Marshalling records 0 to 512 of section 0 span more than 536870912 bytes together"))
                << log.All();
            EXPECT_TRUE(log.Has("ReadEntireFileFromReader: Failed to marshall section: 0")) << log.All();
        }
    }
}

// A record may name a type with no members (a definition's end record read as
// a type of its own): its objects have no size and nothing to turn, however
// many it claims, and they take no bytes and no member visits of the section's
// bounds. Such records cost nothing per object; before, every claimed object
// was stepped over, and these 16 kB of records kept a loader built without
// optimisation busy for hours.
TEST(MarrowMarshallOverlapTest, RecordsOfObjectsWithNothingToTurnCostNothingPerObject) {
    const u32 empty = mo::TypeV + 44;  // V's end record
    const std::vector<mo::record> records(1024, mo::record{0x7FFFFFFF, mo::Objects, empty});
    log_recorder log;
    mo::file_ptr file(Load(mo::File(records)));
    ASSERT_TRUE(file) << log.All();
    EXPECT_EQ("(unnamed) = 7\n", DumpOf(*file));
}
