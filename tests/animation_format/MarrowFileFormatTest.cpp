/*
 * Checks how a container is recognised by its 16 magic bytes, and how loaded section bytes are
 * then patched in place. The magic tests start from a listed row, or a copy with each 32-bit word
 * reversed, and compare the pointer size, byte-order flag and normalised bytes that come back. The
 * later tests run byte reversal, pointer fix-up and marshalling on small hand-made buffers whose
 * results are written out byte by byte. All expected flags are relative to a 64-bit little-endian
 * host, so they would not hold on another platform.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "animation_format/MarrowFileFormat.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using marrow_test::log_recorder;

namespace {

// Copies the bytes exactly as given, so each word takes the host's byte order. The other fields
// stay zero.
mrw_file_magic_value FromBytes(const u8 (&Bytes)[16]) {
    mrw_file_magic_value magic{};
    std::memcpy(magic.MagicValue, Bytes, 16);
    return magic;
}

// Reverses only the magic words; HeaderSize is copied as it is. Bytes B5 95 11 0E become 0E 11 95
// B5, and a second call would restore them.
mrw_file_magic_value WordReversed(const mrw_file_magic_value& Magic) {
    mrw_file_magic_value reversed = Magic;
    for (u32& word : reversed.MagicValue) {
        word = __builtin_bswap32(word);
    }
    return reversed;
}

}  // namespace

TEST(MarrowMagicTest, EveryRowInBothStoredFormsGivesItsPointerSizeAndHostRelativeFlag) {
    // This platform is 64-bit little-endian: big-endian rows are byte-reversed here.
    struct row {
        const mrw_file_magic_value* Magic;
        s32 PointerSize;
        // The flag expected on this host, whichever of the two stored forms is matched.
        bool Reversed;
    };
    const row rows[] = {
        {&MRWFileMV_32Bit_LittleEndian, 32, false},
        {&MRWFileMV_32Bit_BigEndian, 32, true},
        {&MRWFileMV_64Bit_LittleEndian, 64, false},
        {&MRWFileMV_64Bit_BigEndian, 64, true},
    };
    for (const row& r : rows) {
        for (bool stored_reversed : {false, true}) {
            mrw_file_magic_value magic = stored_reversed ? WordReversed(*r.Magic) : *r.Magic;
            s32 pointerSize = 0;
            // Starts as the opposite of the expected value, so a call that never writes the flag
            // fails the check.
            bool reversed = !r.Reversed;
            ASSERT_TRUE(GetMagicValueProperties(&magic, &pointerSize, &reversed));
            EXPECT_EQ(r.PointerSize, pointerSize);
            EXPECT_EQ(r.Reversed, reversed) << "the row decides, not how it matched";
        }
    }
}

TEST(MarrowMagicTest, ListedBytesOfThe32BitBigEndianRowMatchInBothForms) {
    const u8 listed[16] = {0xB5, 0x95, 0x11, 0x0E, 0x4B, 0xB5, 0xA5, 0x6A,
                           0x50, 0x28, 0x28, 0xEB, 0x04, 0xB3, 0x78, 0x25};
    // The listed bytes with each group of four reversed: 4B B5 A5 6A becomes 6A A5 B5 4B. The
    // order of the groups does not change.
    const u8 stored_le[16] = {0x0E, 0x11, 0x95, 0xB5, 0x6A, 0xA5, 0xB5, 0x4B,
                              0xEB, 0x28, 0x28, 0x50, 0x25, 0x78, 0xB3, 0x04};
    // Pointers to the arrays keep the length 16 in their type, which the reference parameter of
    // FromBytes requires.
    for (const auto* bytes : {&listed, &stored_le}) {
        mrw_file_magic_value magic = FromBytes(*bytes);
        s32 pointerSize = 0;
        bool reversed = false;
        ASSERT_TRUE(GetMagicValueProperties(&magic, &pointerSize, &reversed));
        EXPECT_EQ(32, pointerSize);
        EXPECT_TRUE(reversed);  // big-endian on a little-endian host
    }
    bool matchedReversed = false;
    EXPECT_TRUE(DoesMagicValueMatch(FromBytes(stored_le), MRWFileMV_32Bit_BigEndian, &matchedReversed));
    EXPECT_TRUE(matchedReversed);
    // The out-pointer is optional: a caller that only needs yes or no passes null.
    EXPECT_TRUE(DoesMagicValueMatch(FromBytes(listed), MRWFileMV_32Bit_BigEndian, nullptr));
}

// The old magic has a single row for both byte orders, so here the form that matched carries the
// order. For the other rows the match form says nothing and the row itself decides.
TEST(MarrowMagicTest, OldMagicTellsByteOrderByHowItMatchedAndNormalisesToItsRow) {
    s32 pointerSize = 0;
    bool reversed = false;
    mrw_file_magic_value listed = MRWFileMV_Old;
    listed.HeaderSize = 0x1234;
    ASSERT_TRUE(GetMagicValueProperties(&listed, &pointerSize, &reversed));
    EXPECT_EQ(32, pointerSize);
    EXPECT_TRUE(reversed);  // listed bytes: a big-endian writer
    NormalizeMagicValue(&listed);
    EXPECT_EQ(0, std::memcmp(listed.MagicValue, MRWFileMV_32Bit_BigEndian.MagicValue, 16));
    EXPECT_EQ(0x1234u, listed.HeaderSize) << "only the magic bytes change";

    // The flag still holds true from the first half, so the false expected below has to be written
    // by this call.
    mrw_file_magic_value stored_le = WordReversed(MRWFileMV_Old);
    ASSERT_TRUE(GetMagicValueProperties(&stored_le, &pointerSize, &reversed));
    EXPECT_EQ(32, pointerSize);
    EXPECT_FALSE(reversed);  // a little-endian writer, as this host
    NormalizeMagicValue(&stored_le);
    EXPECT_EQ(0, std::memcmp(stored_le.MagicValue, MRWFileMV_32Bit_LittleEndian.MagicValue, 16));
}

TEST(MarrowMagicTest, NormalisingAWordReversedRowGivesTheListedBytes) {
    // The row is kept and only the word reversal is undone, so later code can compare with the
    // listed bytes directly.
    mrw_file_magic_value magic = WordReversed(MRWFileMV_64Bit_BigEndian);
    NormalizeMagicValue(&magic);
    EXPECT_EQ(0, std::memcmp(magic.MagicValue, MRWFileMV_64Bit_BigEndian.MagicValue, 16));
}

TEST(MarrowMagicTest, UnknownMagicLogsTheWarningWithTheFourWords) {
    log_recorder log;
    mrw_file_magic_value zero{};
    // Both out-pointers may be null, and the unknown magic is still reported.
    EXPECT_FALSE(GetMagicValueProperties(&zero, nullptr, nullptr));
    EXPECT_TRUE(log.Has("Magic value (0x0, 0x0, 0x0, 0x0) doesn't match any known file format"));
    ASSERT_EQ(1u, log.Entries.size());
    EXPECT_EQ(WarningLogMessage, log.Entries[0].Type);

    mrw_file_magic_value almost = MRWFileMV_64Bit_LittleEndian;
    // One flipped bit in the last word is enough to fail, so a match on the first three words must
    // not be accepted.
    almost.MagicValue[3] ^= 1;
    u32 headerSize = 0;
    EXPECT_FALSE(IsMarrowFile(&almost, &headerSize, nullptr, nullptr));
}

TEST(MarrowMagicTest, ThisPlatformIs64BitLittleEndianAndTablesRoundTrip) {
    s32 pointerSize = 0;
    // Starts as true so that the false expected below proves a write.
    bool reversed = true;
    GetThisPlatformProperties(&pointerSize, &reversed);
    EXPECT_EQ(64, pointerSize);
    EXPECT_FALSE(reversed);
    // Each size and order is turned into a magic value and read back, which ties the two lookups
    // together: a change to one table alone breaks the round trip.
    for (s32 size : {32, 64}) {
        for (bool flag : {false, true}) {
            mrw_file_magic_value magic{};
            ASSERT_TRUE(GetMagicValueForPlatform(size, flag, &magic));
            s32 gotSize = 0;
            bool gotFlag = !flag;
            ASSERT_TRUE(GetMagicValueProperties(&magic, &gotSize, &gotFlag));
            EXPECT_EQ(size, gotSize);
            EXPECT_EQ(flag, gotFlag);
        }
    }
    // There is no row for 16-bit pointers. The call returns false even with a null result pointer.
    EXPECT_FALSE(GetMagicValueForPlatform(16, false, nullptr));
}

TEST(MarrowMagicTest, IsMarrowFileReadsHeaderSizeInTheFilesOrder) {
    mrw_file_magic_value big = MRWFileMV_64Bit_BigEndian;
    // The size is stored in the file's order: 148 is 0x94, which this host sees as 0x94000000
    // until it is swapped back.
    big.HeaderSize = __builtin_bswap32(148u);
    u32 headerSize = 0;
    bool reversed = false;
    bool different = true;
    ASSERT_TRUE(IsMarrowFile(&big, &headerSize, &reversed, &different));
    EXPECT_EQ(148u, headerSize);
    EXPECT_TRUE(reversed);
    // Only the pointer size counts as different here; the opposite byte order does not.
    EXPECT_FALSE(different);

    // The magic words are reversed but the row is little-endian, so HeaderSize must be taken
    // without a swap. Swapping because the match was reversed would give 0x94000000.
    mrw_file_magic_value little32 = WordReversed(MRWFileMV_32Bit_LittleEndian);
    little32.HeaderSize = 148;
    ASSERT_TRUE(IsMarrowFile(&little32, &headerSize, &reversed, &different));
    EXPECT_EQ(148u, headerSize);
    EXPECT_FALSE(reversed);
    EXPECT_TRUE(different);
}

TEST(MarrowFormatTest, StandardSectionNamesAndOutOfRangeIndices) {
    EXPECT_STREQ("0 - StandardMainSection", GetStandardSectionName(0));
    EXPECT_STREQ("7 - StandardUnloadedSection", GetStandardSectionName(7));
    // The first index past the end and the first one below zero, which an unsigned or one-sided
    // check could let through.
    for (s32 index : {8, -1}) {
        log_recorder log;
        EXPECT_STREQ("(non-standard section)", GetStandardSectionName(index));
        EXPECT_TRUE(log.Has("SectionIndex " + std::to_string(index) + " is out of range [0, 8)"));
    }
}

TEST(MarrowFormatTest, ReverseSectionTouchesWholeUnitsOfEachRegionOnly) {
    struct reverse_case {
        // The 32-bit region is [0, Start16Bit), the 16-bit region [Start16Bit, Start8Bit), and the
        // rest up to Size is single bytes.
        u32 Start16Bit, Start8Bit, Size;
        std::vector<u8> Expected;
    };
    const std::vector<u8> input = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // In the case {6, 10, 15} only bytes 0 to 3 form a whole word before offset 6. The values 5
    // and 6 stay as they are, then the pairs 7 8 and 9 10 are swapped from offset 6 on.
    const reverse_case cases[] = {
        // 32-bit words, then 16-bit units, then bytes left alone.
        {8, 12, 15, {4, 3, 2, 1, 8, 7, 6, 5, 10, 9, 12, 11, 13, 14, 15}},
        // All 32-bit: the trailing three bytes are no whole word.
        {15, 15, 15, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15}},
        // All 16-bit: the trailing byte stays.
        {0, 15, 15, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 15}},
        // A 32-bit region ending inside a word leaves that word's bytes to the 16-bit region.
        {6, 10, 15, {4, 3, 2, 1, 5, 6, 8, 7, 10, 9, 11, 12, 13, 14, 15}},
        // Bounds beyond the data are clipped to it.
        {40, 80, 15, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15}},
    };
    for (const reverse_case& c : cases) {
        // Reversal works in place, so each case needs its own copy of the input.
        std::vector<u8> data = input;
        ReverseSection(c.Start16Bit, c.Start8Bit, c.Size, data.data());
        EXPECT_EQ(c.Expected, data) << c.Start16Bit << " " << c.Start8Bit;
    }
}

TEST(MarrowFormatTest, FixUpIntoAnUnloadedSectionWritesNullEvenWithAnOffset) {
    alignas(8) u8 data[24];
    std::memset(data, 0xAB, sizeof data);
    alignas(8) u8 other[32] = {};
    void* sections[3] = {data, nullptr, other};
    // The slot at 0 points to section 1, offset 16, and the slot at 12 to section 2, offset 8.
    // Section 1 has no block, so adding the offset to its null base would leave the bogus address
    // 16. The slots cover bytes 0 to 7 and 12 to 19, so byte 8 lies between them.
    const mrw_pointer_fixup fixups[] = {{0, {1, 16}}, {12, {2, 8}}};
    MRWFixUp(2, fixups, sections, data);
    EXPECT_EQ(nullptr, ReadPointerSlot(data));
    EXPECT_EQ(other + 8, ReadPointerSlot(data + 12)) << "pointer slots may sit at 4-byte offsets";
    EXPECT_EQ(0xAB, data[8]) << "nothing outside the slots changes";
}

TEST(MarrowFormatTest, MarshallReversesMixedObjectsMemberByMemberAcrossSections) {
    // { Int16 x2, Int32, Int8 x4, String }: the type lives in another section.
    const data_type_definition type[] = {DefineMember(Int16Member, "A", nullptr, 2), DefineMember(Int32Member, "B"),
                                         DefineMember(Int8Member, "C", nullptr, 4), DefineMember(StringMember, "D"),
                                         EndOfDefinition()};
    // Two Int16, one Int32, four Int8 and an 8-byte pointer slot at offset 12 make 20 bytes.
    alignas(8) u8 object[20] = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4,
                                0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4};
    alignas(8) u8 typeSection[sizeof type];
    std::memcpy(typeSection, type, sizeof type);
    void* sections[2] = {object, typeSection};
    // One object at offset 0 of this section, with its type at section 1, offset 0.
    const mrw_mixed_marshalling_fixup record = {1, 0, {1, 0}};
    MRWMarshall(1, &record, sections, object);
    // The pointer slot is reversed as two separate 32-bit words: A1 to A4 and B1 to B4 each turn
    // round but do not change places. A single 64-bit swap would give a different result.
    const u8 expected[20] = {0x02, 0x01, 0x04, 0x03, 0x40, 0x30, 0x20, 0x10, 1, 2, 3, 4,
                             0xA4, 0xA3, 0xA2, 0xA1, 0xB4, 0xB3, 0xB2, 0xB1};
    EXPECT_EQ(0, std::memcmp(expected, object, sizeof expected));
}
