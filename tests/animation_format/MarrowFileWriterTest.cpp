/*
 * Checks the bytes the writer produces and the input it refuses. The layout tests read words
 * straight from the image at fixed offsets, so each read must use the byte order the sample was
 * written in. Sharing between objects is checked through the loader and the dumper instead,
 * because it shows in resolved pointers. The refusal test builds a tiny tree by hand and expects
 * the write to fail.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

TEST(MarrowWriterTest, HeaderSizesAndCrcDescribeTheImage) {
    for (bool big : {false, true}) {
        for (s32 pointerSize : {32, 64}) {
            std::vector<u8> bytes = WriteSample("sample", Options(pointerSize, big));
            const u32 sections = GetWord(bytes, HeaderAt + 16, big);
            ASSERT_EQ(8u, sections);
            const u32 headerSize = GetWord(bytes, HeaderSizeAt, big);
            // With eight sections this is 32 + 72 + 44 x 8 = 456, which is also where the data
            // covered by the second CRC range begins.
            EXPECT_EQ(32u + 72u + 44u * sections, headerSize);
            EXPECT_EQ(7u, GetWord(bytes, HeaderAt, big));
            EXPECT_EQ(u32(bytes.size()), GetWord(bytes, HeaderAt + 4, big));
            EXPECT_EQ(MarrowThisPlatformTypeTag, GetWord(bytes, HeaderAt + 36, big));
            // CRC-32 of the section array, then of everything from HeaderSize on.
            uLong crc = crc32(0, Z_NULL, 0);
            // Feeding the first result into the second call makes both ranges count as one run.
            // The 72-byte header lies in neither, so the CRC word does not cover itself.
            crc = crc32(crc, bytes.data() + SectionArrayAt, 44 * sections);
            crc = crc32(crc, bytes.data() + headerSize, uInt(bytes.size() - headerSize));
            EXPECT_EQ(u32(crc), GetWord(bytes, HeaderAt + 8, big));
            for (u32 i = 0; i < sections; ++i) {
                u32 expanded = GetWord(bytes, SectionFieldAt(i, ExpandedSizeField), big);
                // Equal sizes mean the section is stored without compression.
                EXPECT_EQ(expanded, GetWord(bytes, SectionFieldAt(i, DataSizeField), big));
                // The 16-bit region runs from Start16Bit up to Start8Bit; equal values leave it
                // empty.
                EXPECT_LE(GetWord(bytes, SectionFieldAt(i, Start16BitField), big),
                          GetWord(bytes, SectionFieldAt(i, Start8BitField), big));
                EXPECT_EQ(0u, GetWord(bytes, SectionFieldAt(i, DataOffsetField), big) % 4);
            }
        }
    }
}

TEST(MarrowWriterTest, ObjectsGoToTheRegionOfTheirMarshallingClass) {
    // Index arrays (16-bit) fill section 2's 16-bit region; vertex arrays
    // (mixed) sit in section 1's byte region with one marshalling record each.
    std::vector<u8> bytes = WriteSample("sample", Options(64, true));
    EXPECT_EQ(0u, GetWord(bytes, SectionFieldAt(2, Start16BitField), true));
    // Ten indices take 20 bytes, so the region's 24 include 4 bytes of padding.
    EXPECT_EQ(24u, GetWord(bytes, SectionFieldAt(2, Start8BitField), true)) << "two arrays of five 16-bit indices";
    // A byte region starting at 0 leaves no room for the 32-bit and 16-bit regions before it.
    EXPECT_EQ(0u, GetWord(bytes, SectionFieldAt(1, Start8BitField), true));
    EXPECT_EQ(2u, GetWord(bytes, SectionFieldAt(1, MarshallCountField), true));
    // An empty section still keeps its record, so the section count stays at eight.
    EXPECT_EQ(0u, GetWord(bytes, SectionFieldAt(7, ExpandedSizeField), true));
}

TEST(MarrowWriterTest, ReferencesIntoAnArrayShareItsStorage) {
    // Bones[1] is reached through the bone array, a parent pointer and each
    // mesh's FirstBone: stored once, so the loaded pointers are equal.
    std::vector<u8> bytes = WriteSample("sample");
    log_recorder log;
    marrow::file* file = Load(bytes);
    ASSERT_TRUE(file);
    std::string text = DumpOf(*file);
    // The arrow form names the path of the object pointed to instead of printing its members
    // again.
    EXPECT_NE(std::string::npos, text.find("Skeleton.Bones[2].Parent = -> Skeleton.Bones[1]\n"));
    EXPECT_NE(std::string::npos, text.find("Meshes[1].FirstBone = -> Skeleton.Bones[1]\n"));
    FreeFile(file);
}

TEST(MarrowWriterTest, TreesTheWriterCannotDescribeAreRefused) {
    const data_type_definition untyped[] = {DefineMember(ReferenceMember, "R"), EndOfDefinition()};
    alignas(8) u8 object[8];
    u32 target = 0;
    // The slot holds a real address, so the missing type is what stops the writer, not a null
    // reference.
    WritePointerSlot(object, &target);
    std::vector<u8> bytes;
    std::string error;
    EXPECT_FALSE(WriteMarrowFile(variant{untyped, object}, {}, &bytes, &error));
    EXPECT_EQ("a reference without a type definition", error);
    file_writer_options options;
    options.OldMagic = true;
    EXPECT_FALSE(WriteMarrowFile(variant{untyped, object}, options, &bytes, &error));
    // Resetting drops OldMagic, so the pointer size is the only option changed here.
    options = {};
    options.PointerSize = 16;
    EXPECT_FALSE(WriteMarrowFile(variant{untyped, object}, options, &bytes, &error));
}
