// Damaged files that must be refused at load: a tree that reaches outside its
// sections, fix-ups with a bad target on every layout, and record arrays cut
// short at the end of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/MarrowTreeCheck.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

namespace {

// The root object's reference in the header is two words: the section number here and the offset
// within that section 4 bytes later.
constexpr std::size_t RootObjectAt = HeaderAt + 28;

// PointerSize is in bits, as Options takes it, and Big selects the byte order in which words of
// the file are read and patched.
struct layout {
    s32 PointerSize;
    bool Big;
};
const layout Layouts[] = {{64, false}, {64, true}, {32, false}, {32, true}};

// Labels a failure with its layout, for example "64 little".
std::string Name(const layout& L) { return std::to_string(L.PointerSize) + (L.Big ? " big" : " little"); }

u32 SectionCount(const std::vector<u8>& File, bool Big) { return GetWord(File, HeaderAt + 16, Big); }

// Where a loaded object lies in the file: section and offset.
struct place {
    u32 Section;
    u32 Offset;
};
// Address must lie inside one of the file's loaded sections, since the section index is used
// unchecked. The offset also locates the bytes in the file only when the file has this platform's
// pointer size; with 4-byte pointers the fields would lie elsewhere. The callers therefore use
// 64-bit samples.
place PlaceOf(const file& File, const void* Address) {
    s32 section = GetFileSectionOfLoadedObject(&File, Address);
    return {u32(section), u32(static_cast<const u8*>(Address) - static_cast<const u8*>(File.Sections[section]))};
}

// The first array member of the root with items: where its count lies.
place FirstArrayCount(const file& File, s32* Count) {
    // Walks the root's definition and its bytes side by side: m names the member and at is where
    // that member lies in the object.
    variant root{};
    GetDataTreeFromFile(&File, &root);
    const u8* at = static_cast<const u8*>(root.Object);
    for (const data_type_definition* m = root.Type; m->Type != EndMember; ++m) {
        if (m->Type == ReferenceToArrayMember || m->Type == ArrayOfReferencesMember) {
            // Both array kinds begin with a 4-byte count, so it can be read before the pointer
            // slot is considered. An array of zero items is passed over, as damaging it would
            // prove little.
            std::memcpy(Count, at, 4);
            if (*Count > 0) {
                return PlaceOf(File, at);
            }
        }
        // Must run for each member that is not returned, whatever its type, or at would fall out
        // of step with m.
        at += GetMemberTypeSize(*m);
    }
    // Records a failure but does not stop the test, so the caller goes on with the placeholder
    // place 0, 0.
    ADD_FAILURE() << "no array in the root";
    return {0, 0};
}

TEST(MarrowFileDamageTest, ARootThatRunsPastItsSectionIsRefused) {
    for (bool big : {false, true}) {
        std::vector<u8> bytes = WriteSample("sample", Options(64, big));
        const u32 section = GetWord(bytes, RootObjectAt, big);
        const u32 expanded = GetWord(bytes, SectionFieldAt(section, ExpandedSizeField), big);
        // Moves the root to the last 4 bytes of its section. The offset itself is still inside, so
        // comparing the offset with the section size is not enough; the root's extent has to be
        // checked.
        PutWord(bytes, RootObjectAt + 4, expanded - 4, big);
        log_recorder log;
        EXPECT_EQ(Load(bytes), nullptr) << big;
        // The message ties the refusal to the walk of the object tree and not to some other check
        // during loading.
        EXPECT_TRUE(log.HasPart("object tree")) << log.All();
    }
}

TEST(MarrowFileDamageTest, ACountBeyondItsArrayOrAMisalignedReferenceIsRefused) {
    for (bool big : {false, true}) {
        const std::vector<u8> whole = WriteSample("sample", Options(64, big));
        // The undamaged file is loaded first only to find where an array count lies. What is kept
        // is a section and an offset, not a pointer, so the file can be freed before the bytes are
        // patched.
        file* loaded = Load(whole);
        ASSERT_NE(loaded, nullptr);
        s32 count = 0;
        const place counted = FirstArrayCount(*loaded, &count);
        FreeFile(loaded);
        const u32 data = GetWord(whole, SectionFieldAt(counted.Section, DataOffsetField), big);

        std::vector<u8> bytes = whole;
        // The count becomes 1048576 items, far more than the array holds. The second damage,
        // 0xFFFFFFFF, reads as -1 and must not pass as a small number.
        PutWord(bytes, data + counted.Offset, 0x00100000, big);
        log_recorder log;
        EXPECT_EQ(Load(bytes), nullptr) << "count, " << big;
        bytes = whole;
        PutWord(bytes, data + counted.Offset, 0xFFFFFFFF, big);
        EXPECT_EQ(Load(bytes), nullptr) << "negative count, " << big;

        // The fix-up that fills the array's pointer slot, moved by two bytes.
        bytes = whole;
        const u32 fixups = GetWord(bytes, SectionFieldAt(counted.Section, FixupOffsetField), big);
        const u32 fixupCount = GetWord(bytes, SectionFieldAt(counted.Section, FixupCountField), big);
        bool moved = false;
        for (u32 i = 0; i < fixupCount && !moved; ++i) {
            // A fix-up record is 12 bytes: slot offset, target section, target offset. The array's
            // pointer slot follows its 4-byte count, hence the search for offset + 4.
            if (GetWord(bytes, fixups + 12 * i, big) == counted.Offset + 4) {
                // Adding 2 to the target offset leaves the section and the slot valid, so the
                // fault is in the alignment of the items the reference leads to.
                PutWord(bytes, fixups + 12 * i + 8, GetWord(bytes, fixups + 12 * i + 8, big) + 2, big);
                moved = true;
            }
        }
        // If no record matched, the bytes would still be whole and the next expectation would be
        // testing an undamaged file.
        ASSERT_TRUE(moved);
        EXPECT_EQ(Load(bytes), nullptr) << "misaligned, " << big;
        EXPECT_TRUE(log.HasPart("object tree")) << log.All();
    }
}

TEST(MarrowFileDamageTest, TheTreeCheckAcceptsWholeFilesAndTheProgramsOwnTrees) {
    for (const layout& l : Layouts) {
        file* loaded = Load(WriteSample("trainer", Options(l.PointerSize, l.Big)));
        ASSERT_NE(loaded, nullptr) << Name(l);
        // The file has already loaded, so this asks for the same answer from a separate call on
        // the loaded result, in both pointer sizes and both byte orders.
        EXPECT_TRUE(CheckFileTree(loaded)) << Name(l);
        FreeFile(loaded);
    }
    auto tree = BuildSampleTree("sample");
    // A tree built in memory has no sections to stay within, so it is checked against unbounded
    // ranges. Nothing at all, with null for both type and object, counts as an acceptable tree.
    EXPECT_TRUE(CheckTreeInRanges(tree->Root.Type, tree->Root.Object, memory_ranges::Unbounded()));
    EXPECT_TRUE(CheckTreeInRanges(nullptr, nullptr, memory_ranges::Unbounded()));
    // An object without a type cannot be walked.
    EXPECT_FALSE(CheckTreeInRanges(nullptr, tree->Root.Object, memory_ranges::Unbounded()));
}

TEST(MarrowFileDamageTest, FixupsWithABadTargetAreRefusedOnEveryLayout) {
    for (const layout& l : Layouts) {
        const std::vector<u8> whole = WriteSample("sample", Options(l.PointerSize, l.Big));
        const u32 sections = SectionCount(whole, l.Big);
        const u32 fixups = GetWord(whole, SectionFieldAt(0, FixupOffsetField), l.Big);
        // The damage below is aimed at the first fix-up of section 0; without one, the patched
        // words would belong to something else.
        ASSERT_GT(GetWord(whole, SectionFieldAt(0, FixupCountField), l.Big), 0u);
        const u32 target = GetWord(whole, fixups + 4, l.Big);
        const u32 targetSize = GetWord(whole, SectionFieldAt(target, ExpandedSizeField), l.Big);
        const u32 sectionSize = GetWord(whole, SectionFieldAt(0, ExpandedSizeField), l.Big);
        struct damage {
            const char* What;
            u32 At;
            u32 Value;
        };
        // Each case changes one word of the first record: the slot at +0, the section at +4 or the
        // offset at +8. The section count is itself one past the last valid index, and a slot
        // starting 2 bytes before the end has no room for a pointer of 4 or 8 bytes.
        const damage cases[] = {
            {"negative section", fixups + 4, 0xFFFFFFFFu},
            {"section past the last", fixups + 4, sections},
            {"offset past the section", fixups + 8, targetSize + 4},
            {"slot past the section", fixups, sectionSize - 2},
        };
        for (const damage& d : cases) {
            // A fresh copy for each case keeps the damages apart, so a refusal belongs to the one
            // named in What.
            std::vector<u8> bytes = whole;
            PutWord(bytes, d.At, d.Value, l.Big);
            log_recorder log;
            EXPECT_EQ(Load(bytes), nullptr) << Name(l) << ": " << d.What;
            EXPECT_FALSE(log.Entries.empty());
        }
    }
}

TEST(MarrowFileDamageTest, AFileCutInsideItsLastRecordArrayIsRefused) {
    for (const layout& l : Layouts) {
        const std::vector<u8> whole = WriteSample("sample", Options(l.PointerSize, l.Big));
        u32 end = 0;
        for (u32 s = 0; s < SectionCount(whole, l.Big); ++s) {
            // Finds where the furthest record array ends, taking fix-ups at 12 bytes and
            // marshalling records at 16. For example, 10 fix-ups at offset 1000 end at 1120.
            end = std::max(end, GetWord(whole, SectionFieldAt(s, FixupOffsetField), l.Big) +
                                    12 * GetWord(whole, SectionFieldAt(s, FixupCountField), l.Big));
            end = std::max(end, GetWord(whole, SectionFieldAt(s, MarshallOffsetField), l.Big) +
                                    16 * GetWord(whole, SectionFieldAt(s, MarshallCountField), l.Big));
        }
        ASSERT_GT(end, 0u);
        // One byte short and eight bytes short both fall inside a last record, as the shorter kind
        // is 12 bytes long.
        for (u32 cut : {end - 1, end - 8}) {
            log_recorder log;
            // The buffer still holds the whole file and only the stated size shrinks, so the
            // loader has to go by that size.
            EXPECT_EQ(ReadEntireFileFromMemory(s32(cut), whole.data()), nullptr) << Name(l) << " cut at " << cut;
            EXPECT_FALSE(log.Entries.empty());
        }
    }
}

}  // namespace

namespace {

// A reader over memory that, like the engine's, cannot tell its size.
struct sizeless_reader {
    // Must stay the first member: Read is handed a pointer to Base and casts it back to the whole
    // reader.
    marrow::file_reader Base;
    const std::vector<u8>* Bytes;

    // Returns the number of bytes copied, which is short at the end of the data: with 100 bytes, a
    // request for 20 at position 90 gives 10. A position at or past the end, a negative one or an
    // empty request gives 0.
    static s32 Read(marrow::file_reader* Reader, s32 Position, s32 Count, void* Buffer) {
        const auto* self = reinterpret_cast<sizeless_reader*>(Reader);
        if (Position < 0 || Count <= 0 || std::size_t(Position) >= self->Bytes->size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(std::size_t(Count), self->Bytes->size() - std::size_t(Position));
        std::memcpy(Buffer, self->Bytes->data() + Position, n);
        return s32(n);
    }
    // Answers false and leaves the size unwritten, so the loader can learn where the file ends
    // only from what Read returns.
    static bool Size(marrow::file_reader*, s32*) { return false; }
    // Nothing to release, as the bytes belong to the test and outlive the reader.
    static void Close(marrow::file_reader*) {}
};

TEST(MarrowFileDamageTest, AReaderWithoutASizeLoadsWholeFilesAndRefusesCutOnes) {
    for (const layout& l : Layouts) {
        const std::vector<u8> whole = WriteSample("sample", Options(l.PointerSize, l.Big));
        u32 end = 0;
        for (u32 s = 0; s < SectionCount(whole, l.Big); ++s) {
            end = std::max(end, GetWord(whole, SectionFieldAt(s, MarshallOffsetField), l.Big) +
                                    16 * GetWord(whole, SectionFieldAt(s, MarshallCountField), l.Big));
            end = std::max(end, GetWord(whole, SectionFieldAt(s, FixupOffsetField), l.Big) +
                                    12 * GetWord(whole, SectionFieldAt(s, FixupCountField), l.Big));
        }
        // A real copy one byte short of the last record array, so the reader has nothing to give
        // past the cut.
        const std::vector<u8> cut(whole.begin(), whole.begin() + std::ptrdiff_t(end - 1));
        for (const std::vector<u8>* bytes : {&whole, &cut}) {
            sizeless_reader reader{};
            reader.Bytes = bytes;
            ASSERT_TRUE(InitializeFileReader(sizeless_reader::Close, sizeless_reader::Read, sizeless_reader::Size,
                                             &reader.Base));
            log_recorder log;
            file* loaded = ReadEntireFileFromReader(&reader.Base);
            // The expectation depends on which vector is being read, told apart by address: the
            // whole one loads and the cut one gives null.
            EXPECT_EQ(loaded != nullptr, bytes == &whole) << Name(l) << log.All();
            // Also runs after a refused load, so here FreeFile is handed null for the cut file.
            FreeFile(loaded);
        }
    }
}

}  // namespace
