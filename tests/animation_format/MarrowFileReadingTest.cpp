/*
 * Loads containers produced by the writer and checks what the reader makes of them. Most tests
 * take the bytes of a sample tree, sometimes overwrite a few words or cut the length, load the
 * result, and then compare a text dump or look for the logged message. The partial-read tests go
 * step by step instead: header first, then section blocks, then pointer fix-up, with the file
 * reader kept open until the last read. The allocator callbacks are shared by the whole program,
 * so tests that replace them must put the previous ones back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "animation_format/MarrowFile.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "platform/marrow/MarrowAllocator.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using namespace marrow_test;

namespace {

// Dumps the tree straight from the builder's memory, with no file involved, so it serves as the
// reference text for every layout. It uses EXPECT because the ASSERT macros cannot be used in a
// function that returns a value.
std::string HostDump(const std::string& Sample) {
    auto tree = BuildSampleTree(Sample);
    std::string text;
    std::string error;
    EXPECT_TRUE(DumpMarrowTree(tree->Root, &text, &error)) << error;
    return text;
}

using marrow_test::file_ptr;

}  // namespace

TEST(MarrowReadTest, SameTreeInEveryLoadableLayoutDumpsLikeTheProgramsOwnTree) {
    const std::string expected = HostDump("sample");
    // These three lines make sure the reference text really holds shared objects, a shared array
    // and a pointer into the middle of an array. Without them, the comparisons below could pass on
    // a tree that has no such links.
    ASSERT_NE(std::string::npos, expected.find("Meshes[1].Skeleton = -> Skeleton"));
    ASSERT_NE(std::string::npos, expected.find("Meshes[1].Tags = -> Meshes[0].Tags"));
    ASSERT_NE(std::string::npos, expected.find("Meshes[0].FirstBone = -> Skeleton.Bones[1]"));
    struct layout {
        const char* Name;
        bool Big;
        // Where the section array starts, counted from the header. 72 is the full header; a
        // smaller value cuts off the header's last fields.
        u32 SectionArrayOffset;
        bool EndianMessage;
    };
    const layout layouts[] = {
        {"64-bit little-endian", false, 72, false},
        {"64-bit big-endian", true, 72, true},
        {"64-bit little-endian, short old header", false, 56, false},
        {"64-bit big-endian, short old header", true, 48, true},
    };
    for (const layout& l : layouts) {
        file_writer_options options = Options(64, l.Big);
        options.SectionArrayOffset = l.SectionArrayOffset;
        std::vector<u8> bytes = WriteSample("sample", options);
        log_recorder log;
        file_ptr file(Load(bytes));
        ASSERT_TRUE(file) << l.Name << "\n" << log.All();
        EXPECT_EQ(expected, DumpOf(*file)) << l.Name;
        const std::string endian =
            "Endian mismatch between current platform and source.  File will be endian marshalled.";
        // A big-endian file logs exactly one warning, the endian message, and a little-endian one
        // logs none.
        EXPECT_EQ(l.EndianMessage ? 1 : 0, log.Count(endian)) << l.Name;
        EXPECT_EQ(l.EndianMessage ? 1 : 0, log.Warnings()) << l.Name << "\n" << log.All();
        // A byte-reversed file must have section 0 marshalled by the time loading is done.
        EXPECT_FALSE(file->IsByteReversed && !file->Marshalled[0]);
    }
}

TEST(MarrowReadTest, ANativeFileIsUsedInPlaceThroughPlainStructs) {
#pragma pack(push, 4)
    // Packed to 4 bytes to match the file's layout. In skeleton below, Bones follows the 4-byte
    // count at offset 12; default alignment would move it to 16 and every later read would be
    // wrong.
    struct bone {
        const char* Name;
        s32 ParentIndex;
        transform LocalTransform;
        const bone* Parent;
        f32 InverseWorld[16];
    };
    struct skeleton {
        const char* Name;
        s32 BoneCount;
        bone* Bones;
    };
#pragma pack(pop)
    // If the struct and the type description drift apart, the casts below would read the wrong
    // fields, so stop here.
    ASSERT_EQ(s32(sizeof(bone)), GetTotalObjectSize(sample::BoneType));
    for (bool big : {false, true}) {
        std::vector<u8> bytes = WriteSample("sample", Options(64, big));
        log_recorder log;
        file_ptr file(Load(bytes));
        ASSERT_TRUE(file);
        variant root{};
        GetDataTreeFromFile(file.get(), &root);
        ASSERT_TRUE(DataTypesAreEqualWithNames(root.Type, sample::FileType));
        // The member is a pointer slot, so its content has to be read before it can be used as a
        // skeleton.
        auto* skel = static_cast<const skeleton*>(ReadPointerSlot(tree_builder::Member(sample::FileType, root.Object,
                                                                                        "Skeleton")));
        ASSERT_EQ(3, skel->BoneCount);
        EXPECT_STREQ("spine", skel->Bones[1].Name);
        // The parent is the very element of the loaded array, not an equal copy of it.
        EXPECT_EQ(&skel->Bones[0], skel->Bones[1].Parent);
        EXPECT_EQ(1, skel->Bones[2].ParentIndex);
        EXPECT_FLOAT_EQ(0.5f, skel->Bones[2].LocalTransform.Position[1]);
        EXPECT_EQ(0, GetFileSectionOfLoadedObject(file.get(), skel));
    }
}

TEST(MarrowReadTest, FilesWith32BitPointersAreRebuiltInThisPlatformsLayout) {
    const std::string expected = HostDump("sample");
    const std::string converting = "Converting pointer size from 32 to 64.  This is EXTREMELY SLOW!";
    struct layout {
        const char* Name;
        bool Big;
        bool OldMagic;
    };
    const layout layouts[] = {
        {"32-bit big-endian (the console's files)", true, false},
        {"32-bit little-endian", false, false},
        {"old magic, big-endian", true, true},
        {"old magic, little-endian", false, true},
    };
    for (const layout& l : layouts) {
        file_writer_options options = Options(32, l.Big);
        // The old magic leaves the rest of the layout to the other options, so both byte orders
        // are tried with it.
        options.OldMagic = l.OldMagic;
        std::vector<u8> bytes = WriteSample("sample", options);
        log_recorder log;
        file_ptr file(Load(bytes));
        ASSERT_TRUE(file) << l.Name << "\n" << log.All();
        EXPECT_EQ(expected, DumpOf(*file)) << l.Name;
        // The pointer-size path announces itself; it does not also report the byte order.
        EXPECT_EQ(1, log.Count(converting)) << l.Name;
        EXPECT_EQ(1, log.Warnings()) << l.Name << "\n" << log.All();
        // The flag is clear even for the big-endian rows, because the rebuilt sections are in this
        // platform's order.
        EXPECT_FALSE(file->IsByteReversed);
        for (s32 i = 0; i < file->SectionCount; ++i) {
            const mrw_section& section = GetMRWSectionArray(file->Header)[i];
            // A section has a block exactly when its expanded size is not zero.
            EXPECT_EQ(section.ExpandedSize == 0, file->Sections[i] == nullptr);
            // The rebuilt section records must keep the order 16-bit start, 8-bit start, end, as
            // the records of a file must.
            EXPECT_LE(section.Start16Bit, section.Start8Bit);
            EXPECT_LE(section.Start8Bit, section.ExpandedSize);
        }
    }
}

TEST(MarrowReadTest, ConversionRefusesARawRootType) {
    // A type made of the end record alone describes no members, so a conversion has nothing to
    // tell it where the pointers are.
    const data_type_definition empty[] = {EndOfDefinition()};
    u32 nothing = 0;
    std::vector<u8> bytes;
    std::string error;
    // Writing such a tree succeeds; only the later conversion to 64-bit pointers refuses it.
    ASSERT_TRUE(WriteMarrowFile(variant{empty, &nothing}, Options(32, true), &bytes, &error)) << error;
    log_recorder log;
    EXPECT_EQ(nullptr, Load(bytes));
    // Both the cause and the step that gave up are logged.
    EXPECT_TRUE(log.Has("PlatformConversion: Cannot convert Raw File types (empty type as root object type detected)"));
    EXPECT_TRUE(log.Has("ReadRestOfFileFromReaderPointerSize: PlatformConversion failed"));
}

TEST(MarrowReadTest, The32BitContainerKeepsItsNumbers) {
    file_writer_options options = Options(32, true);
    options.OldMagic = true;
    std::vector<u8> bytes = WriteSample("minimal", options);
    // Magic 32 + header 72 + one section record of 44.
    EXPECT_EQ(148u, GetWord(bytes, HeaderSizeAt, true));
    EXPECT_EQ(0xCAu, bytes[0]);
    // The word 12 bytes into the header is the section array's offset, which makes the sum above
    // 32 + 72 + 44 = 148.
    EXPECT_EQ(72u, GetWord(bytes, HeaderAt + 12, true));
    // The root type is two 32-byte records; the one Int32 object follows in the 32-bit region.
    EXPECT_EQ(GetWord(bytes, SectionFieldAt(0, Start16BitField), true),
              GetWord(bytes, SectionFieldAt(0, Start8BitField), true));
    file_ptr partial;
    {
        log_recorder log;
        file_reader* reader = CreateMemoryFileReader(s32(bytes.size()), bytes.data());
        partial.reset(ReadPartialFileFromReader(reader));
        // The reader can be closed here because the checks below use only what the partial file
        // already holds.
        reader->CloseFileReaderCallback(reader);
        ASSERT_TRUE(partial);
        EXPECT_TRUE(partial->IsByteReversed);
        // The file was written with the old magic, yet the partial file shows the 32-bit
        // big-endian row: the magic is normalised while reading.
        EXPECT_EQ(0, std::memcmp(partial->SourceMagicValue->MagicValue, MRWFileMV_32Bit_BigEndian.MagicValue, 16));
        const mrw_section& section = GetMRWSectionArray(partial->Header)[0];
        // Two type records of 32 bytes and the 4-byte integer give 68. The value is already in
        // host order although no section has been read.
        EXPECT_EQ(2u * 32u + 4u, section.Start16Bit) << "type records are 32 bytes in a 32-bit file";
    }
}

TEST(MarrowReadTest, HeaderTruncatedAtEveryFieldFailsWithTheMessages) {
    std::vector<u8> bytes = WriteSample("minimal");
    const u32 headerSize = GetWord(bytes, HeaderSizeAt, false);
    ASSERT_EQ(148u, headerSize);
    // Lengths run from 0 to 176 in steps of 4. Up to 28 the magic cannot be read; from 32 on the
    // magic is complete and the header read fails, since it needs 148 + 32 = 180 bytes.
    for (u32 length = 0; length < headerSize + 32; length += 4) {
        log_recorder log;
        EXPECT_EQ(nullptr, marrow::ReadEntireFileFromMemory(s32(length), bytes.data())) << length;
        if (length < 32) {
            EXPECT_TRUE(log.Has("Unable to read magic value")) << length;
        } else {
            // The header read asks for 32 bytes beyond the section array.
            EXPECT_TRUE(log.Has("Unable to read file header")) << length << "\n" << log.All();
        }
    }
    log_recorder log;
    // 180 bytes are just enough for the header. Whether the sections then load is left open, so
    // only the header message is checked.
    file_ptr file(marrow::ReadEntireFileFromMemory(s32(headerSize + 32), bytes.data()));
    EXPECT_FALSE(log.Has("Unable to read file header"));
}

TEST(MarrowReadTest, ShortOldHeaderMovesTheArrayAndZeroesTheMissingFields) {
    file_writer_options options = Options(64, true);
    options.SectionArrayOffset = 56;
    options.StringDatabaseCRC = 0x5555;  // lies beyond a 56-byte header, so it is not stored
    // With two records, the checks below can tell that the whole array was moved and not just its
    // first entry.
    options.SectionCount = 2;
    std::vector<u8> bytes = WriteSample("minimal", options);
    file_reader* reader = CreateMemoryFileReader(s32(bytes.size()), bytes.data());
    file_ptr file(ReadPartialFileFromReader(reader));
    reader->CloseFileReaderCallback(reader);
    ASSERT_TRUE(file);
    // The header in memory always gets the full 72 bytes, so the offset is rewritten from 56 to 72
    // and the records move with it.
    EXPECT_EQ(72u, file->Header->SectionArrayOffset);
    EXPECT_EQ(2, file->SectionCount);
    // Zero means the field was cleared; reading the full header straight from the file would have
    // put the first section record's bytes here.
    EXPECT_EQ(0u, file->Header->StringDatabaseCRC);
    EXPECT_EQ(0u, file->Header->Reserved[2]);
    EXPECT_EQ(MarrowThisPlatformTypeTag, file->Header->TypeTag);
    EXPECT_NE(0u, GetMRWSectionArray(file->Header)[0].ExpandedSize);
    EXPECT_EQ(0u, GetMRWSectionArray(file->Header)[1].ExpandedSize);

    // An array size that is no whole number of records.
    PutWord(bytes, HeaderSizeAt, GetWord(bytes, HeaderSizeAt, true) + 4, true);
    log_recorder log;
    EXPECT_EQ(nullptr, Load(bytes));
    EXPECT_TRUE(log.Has("(SectionArraySize % SizeOf(mrw_section)) == 0 was not true"));
    EXPECT_TRUE(log.Has("Unable to read file header"));
}

TEST(MarrowReadTest, DamagedContainersAreRejectedBeforeAnythingIsRead) {
    struct mutation {
        const char* Name;
        std::size_t At;
        u32 Value;
        const char* Message;  // part of a logged message
        // Needed where one wrong word is not enough to reach the check. With the array offset at
        // 64, the header size must also drop to 88 so that 64 + 32 exceeds it.
        std::size_t At2 = 0;  // a second word to change, when not 0
        u32 Value2 = 0;
    };
    const std::vector<u8> pristine = WriteSample("sample", Options(64, true));
    const u32 size = u32(pristine.size());
    // File position of section 0's first fix-up record. Its three words are the slot offset, the
    // target section at +4 and the target offset at +8.
    const u32 mainFixups = GetWord(pristine, SectionFieldAt(0, FixupOffsetField), true);
    // File position of section 1's first marshalling record: the object count comes first, the
    // type's section is at +8 and the type's offset at +12.
    const u32 vertexMarshalls = GetWord(pristine, SectionFieldAt(1, MarshallOffsetField), true);
    // Each row damages one thing and names the message that must catch it. For the array moved to
    // 64 with 8 sections, the header size is 456, so 456 - 32 - 64 = 360 bytes remain, which is 8
    // records and 8 bytes over.
    const mutation mutations[] = {
        // The format word is tested as stored, so a big-endian 1 reads as 2^24.
        {"header format", HeaderFormatAt, 1, "File has an unrecognized header format (16777216)"},
        {"negative header size", HeaderSizeAt, 0x80000000u, "HeaderSize > 0 was not true"},
        {"huge header size", HeaderSizeAt, 0x7FFFFF00u, "Unable to read file header"},
        {"section count beyond the header", HeaderAt + 16, 9, "SectionArrayCount * SizeOf(mrw_section)"},
        {"old header offset beyond its size", HeaderAt + 12, 64, "SectionArrayOffset + 32 <= HeaderSize", HeaderSizeAt,
         88},
        {"old header array of no whole record", HeaderAt + 12, 64, "(SectionArraySize % SizeOf(mrw_section)) == 0"},
        {"misaligned section array", HeaderAt + 12, 74, "(SectionArrayOffset % 4) == 0"},
        {"stored bytes beyond expanded size", SectionFieldAt(0, DataSizeField), 0x10000,
         "DataSize == Section.ExpandedSize"},
        // Stored as is, 1 MB to expand from a few hundred bytes (within what
        // the file's sections may claim together).
        {"expanded size beyond the stored bytes", SectionFieldAt(0, ExpandedSizeField), 0x00100000u,
         "DataSize == Section.ExpandedSize"},
        {"byte region beyond the section", SectionFieldAt(0, Start8BitField), 0x7FFFFFF0u,
         "Section.Start8Bit <= Section.ExpandedSize"},
        {"16-bit region after the byte region", SectionFieldAt(1, Start16BitField), 0xFFFFu,
         "Section.Start16Bit <= Section.Start8Bit"},
        {"section data beyond the file", SectionFieldAt(1, DataOffsetField), size - 4, "lie outside the file"},
        {"unknown compression", SectionFieldAt(0, CompressionField), 7, "Unrecognized compression type 7"},
        {"fix-up records beyond the file", SectionFieldAt(0, FixupCountField), 0x10000000u, "lie outside the file"},
        {"fix-up into a section that does not exist", mainFixups + 4, 99, "Pointer fix-up 0 of section 0"},
        {"fix-up slot outside its section", mainFixups, 0x00FFFFFFu, "Pointer fix-up 0 of section 0"},
        {"fix-up target beyond its section", mainFixups + 8, 0x00FFFFFFu, "Pointer fix-up 0 of section 0"},
        {"marshalling count beyond the section", vertexMarshalls, 0x01000000u, "Marshalling record 0 of section 1"},
        {"marshalling type in no section", vertexMarshalls + 8, 42, "Marshalling record 0 of section 1"},
        {"marshalling type beyond its section", vertexMarshalls + 12, 0x00FFFFF0u,
         "Marshalling record 0 of section 1"},
        {"marshalling records beyond the file", SectionFieldAt(1, MarshallCountField), 0x01000000u,
         "The record arrays of section 1 lie outside the file"},
    };
    for (const mutation& m : mutations) {
        // Every row starts from the undamaged bytes, so no earlier change can cause its failure.
        std::vector<u8> bytes = pristine;
        // Written big-endian like the rest of the file, so the reader sees the listed number after
        // its own swap.
        PutWord(bytes, m.At, m.Value, true);
        if (m.At2 != 0) {
            PutWord(bytes, m.At2, m.Value2, true);
        }
        log_recorder log;
        EXPECT_EQ(nullptr, Load(bytes)) << m.Name;
        EXPECT_TRUE(log.HasPart(m.Message)) << m.Name << "\n" << log.All();
    }
}

namespace {

// Remembers the largest request made of the runtime's allocator while alive.
class largest_request {
public:
    // The previous callbacks are saved and the shared state is set before the new ones are
    // installed, because Allocate calls through Real() from its first use. Only one object may be
    // alive at a time: a second would store Allocate itself as the real function, and the call
    // would never end.
    largest_request() {
        GetAllocator(&Previous);
        Real() = Previous.Allocate;
        Largest() = 0;
        SetAllocator({Allocate, Previous.Deallocate});
    }
    ~largest_request() { SetAllocator(Previous); }
    // A copy would restore the callbacks a second time, possibly over ones installed since.
    largest_request(const largest_request&) = delete;
    largest_request& operator=(const largest_request&) = delete;
    static std::size_t Size() { return Largest(); }

private:
    // The callback is a plain function with no user pointer, so it has to be static and keep its
    // state in statics.
    static void* Allocate(const char* File, s32 Line, std::size_t Alignment, std::size_t Size) {
        // The size is noted before the request is passed on, so a request that is then refused
        // counts too.
        Largest() = std::max(Largest(), Size);
        return Real()(File, Line, Alignment, Size);
    }
    static allocate_function& Real() {
        static allocate_function real = nullptr;
        return real;
    }
    static std::size_t& Largest() {
        static std::size_t largest = 0;
        return largest;
    }
    // Its Deallocate is installed unchanged, so blocks taken while this object lives can be
    // released after it is gone.
    allocator_callbacks Previous{};
};

}  // namespace

// A compressed section may expand to any size its decoder can count, so its
// expanded size is checked before its block is asked for: an allocator that
// ends the program on a refused request never sees 2 GB, and sections that
// claim more than 4 MB + 64 bytes per byte of the file together are refused
// before any block is asked for.
TEST(MarrowReadTest, ACompressedSectionTooLargeToCountIsRefusedBeforeItsBlockIsTaken) {
    file_writer_options options = Options(32, true);
    options.CompressSection = KompaSectionCompressor(1, options.ByteOrder);
    const std::vector<u8> pristine = WriteSample("sample", options);
    // The test needs section 0 to be stored compressed; an uncompressed one would be refused for
    // its size mismatch instead.
    ASSERT_EQ(1u, GetWord(pristine, SectionFieldAt(0, CompressionField), true));
    const u32 sections = GetWord(pristine, HeaderAt + 16, true);
    ASSERT_GE(sections, 2u);
    // The limit on all sections together: 4 MB plus 64 bytes for each byte of the file.
    const u32 bound = (4u << 20) + 64 * u32(pristine.size());
    // What the sections after the first two claim (each rounded up to 4).
    u32 rest = 0;
    for (u32 i = 2; i < sections; ++i) {
        // Rounds up to a multiple of 4, for example 5 to 8 and 8 to 8, as the reader counts them.
        rest += (GetWord(pristine, SectionFieldAt(i, ExpandedSizeField), true) + 3) & ~3u;
    }
    // Division comes before the mask, so this is half of what is left, rounded down to a multiple
    // of 4.
    const u32 half = (bound - rest) / 2 & ~3u;
    struct row {
        u32 First, Second;  // the expanded sizes of sections 0 and 1
        const char* Message;
        bool Asked;  // a block of at least half the bound was asked of the allocator
    };
    // The bound and the rest are both multiples of 4, so one byte more than the remaining room
    // rounds up to 4 bytes over. In the last row, the two sizes add up to exactly the remaining
    // room, which is still allowed.
    const row rows[] = {
        {0x80000000u, 0, "The sections claim ", false},
        {0x7FFFFFFFu, 0, "The sections claim ", false},
        {bound - rest + 1, 0, "The sections claim ", false},
        // Each under the bound, together over it.
        {half, bound - rest - half + 4, "The sections claim ", false},
        // At the bound the blocks are taken (what the stream then gives is the decoder's matter).
        {half, bound - rest - half, nullptr, true},
    };
    for (const row& r : rows) {
        std::vector<u8> bytes = pristine;
        PutWord(bytes, SectionFieldAt(0, ExpandedSizeField), r.First, true);
        PutWord(bytes, SectionFieldAt(1, ExpandedSizeField), r.Second, true);
        // Created after the bytes are ready, so only requests made by the load itself are
        // measured.
        largest_request requests;
        log_recorder log;
        file* loaded = Load(bytes);
        if (r.Message) {
            EXPECT_EQ(nullptr, loaded) << r.First;
            EXPECT_TRUE(log.HasPart(r.Message)) << r.First << ", " << r.Second << ": " << log.All();
        } else {
            EXPECT_FALSE(log.HasPart("The sections claim")) << log.All();
        }
        // Refused rows must not have asked for a block of even half the bound, which shows that
        // the check comes before the allocation.
        EXPECT_EQ(r.Asked, largest_request::Size() >= half) << r.First << ", " << r.Second << ": " << largest_request::Size();
        // The pointer is null for the refused rows, which FreeFile accepts.
        FreeFile(loaded);
    }
}

TEST(MarrowReadTest, ShortReadsOfSectionsAndRecordsFail) {
    const std::vector<u8> bytes = WriteSample("sample", Options(64, true));
    const u32 sectionEnd = GetWord(bytes, SectionFieldAt(0, DataOffsetField), true) +
                           GetWord(bytes, SectionFieldAt(0, DataSizeField), true);
    // The end of the first 12-byte fix-up record, so one byte less cuts that record short.
    const u32 fixupsEnd = GetWord(bytes, SectionFieldAt(0, FixupOffsetField), true) + 12;
    // Ends halfway through the first 16-byte marshalling record.
    const u32 marshallEnd = GetWord(bytes, SectionFieldAt(1, MarshallOffsetField), true) + 8;
    // Each length cuts the file inside a different part: section data, fix-up records, marshalling
    // records and the file's last byte.
    for (u32 length : {sectionEnd - 1, fixupsEnd - 1, marshallEnd, u32(bytes.size() - 1)}) {
        log_recorder log;
        EXPECT_EQ(nullptr, ReadEntireFileFromMemory(s32(length), bytes.data())) << length;
        EXPECT_FALSE(log.Entries.empty());
    }
}

TEST(MarrowReadTest, VersionOtherThanSevenWarnsAndStillLoads) {
    file_writer_options options;
    options.Version = 6;
    std::vector<u8> bytes = WriteSample("minimal", options);
    log_recorder log;
    file_ptr file(Load(bytes));
    ASSERT_TRUE(file);
    // Another revision only gives a warning; the content is still read in full.
    EXPECT_TRUE(log.Has("File is file format revision 6 (current version is 7)"));
    EXPECT_EQ("Answer = 42\n", DumpOf(*file));
}

TEST(MarrowReadTest, MemoryReaderRanges) {
    std::vector<u8> memory(100);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        // Each byte holds its own position, so a value read back tells where it came from.
        memory[i] = u8(i);
    }
    file_reader* reader = CreateMemoryFileReader(100, memory.data());
    ASSERT_TRUE(reader);
    u8 buffer[64] = {};
    log_recorder log;
    // Only 20 of the 50 bytes asked for remain after position 80. The short count is the normal
    // answer, and the last byte read is the one at 99.
    EXPECT_EQ(20, reader->ReadAtMostCallback(reader, 80, 50, buffer));
    EXPECT_EQ(99, buffer[19]);
    // The position right at the end is valid and gives 0 bytes with no message; the next one, 101,
    // is an error.
    EXPECT_EQ(0, reader->ReadAtMostCallback(reader, 100, 50, buffer));
    EXPECT_TRUE(log.Entries.empty());
    EXPECT_EQ(0, reader->ReadAtMostCallback(reader, 101, 50, buffer));
    EXPECT_TRUE(log.Has("FilePosition 101 is out of range [0, 100]"));
    EXPECT_EQ(0, reader->ReadAtMostCallback(reader, -1, 50, buffer));
    s32 size = 0;
    EXPECT_TRUE(reader->GetReaderSizeCallback(reader, &size));
    EXPECT_EQ(100, size);
    EXPECT_FALSE(reader->GetReaderSizeCallback(reader, nullptr));
    EXPECT_TRUE(log.Has("SizeVar is not allowed to be NULL"));
    reader->CloseFileReaderCallback(reader);

    EXPECT_EQ(nullptr, CreateMemoryFileReader(-1, memory.data()));
    EXPECT_TRUE(log.Has("MemorySize >= 0 was not true"));
    // Null memory is accepted only together with size 0, as the empty reader below shows.
    EXPECT_EQ(nullptr, CreateMemoryFileReader(4, nullptr));
    EXPECT_TRUE(log.Has("Memory != 0 || MemorySize == 0 was not true"));
    file_reader* empty = CreateMemoryFileReader(0, nullptr);
    ASSERT_TRUE(empty);
    empty->CloseFileReaderCallback(empty);
}

TEST(MarrowReadTest, InitializeFileReaderNamesTheFirstMissingCallback) {
    u8 memory[4] = {};
    file_reader* source = CreateMemoryFileReader(4, memory);
    ASSERT_TRUE(source);
    // Working callbacks are borrowed from a real reader, so each row lacks only the ones it is
    // meant to lack.
    close_file_reader_callback* close = source->CloseFileReaderCallback;
    read_at_most_callback* read = source->ReadAtMostCallback;
    struct row {
        close_file_reader_callback* Close;
        read_at_most_callback* Read;
        get_reader_size_callback* Size;
        const char* Message;
    } rows[] = {
        {nullptr, nullptr, nullptr, "CloseFileReaderCallback is not allowed to be NULL"},
        {close, nullptr, nullptr, "ReadAtMostCallback is not allowed to be NULL"},
        {close, read, nullptr, "GetReaderSizeCallback is not allowed to be NULL"},
    };
    for (const row& r : rows) {
        file_reader reader{};
        log_recorder log;
        EXPECT_FALSE(InitializeFileReader(r.Close, r.Read, r.Size, &reader));
        EXPECT_TRUE(log.Has(r.Message)) << log.All();
        // Checking stops at the first missing callback, so a row with three missing still logs one
        // message.
        EXPECT_EQ(1u, log.Entries.size()) << r.Message;
        // On failure the target is left untouched; the callbacks that were valid are not stored
        // either.
        EXPECT_EQ(nullptr, reader.CloseFileReaderCallback) << r.Message;
        EXPECT_EQ(nullptr, reader.ReadAtMostCallback) << r.Message;
    }
    source->CloseFileReaderCallback(source);
}

TEST(MarrowReadTest, PartialReadingSectionBySectionAndFixUpIntoAnUnloadedSection) {
    std::vector<u8> bytes = WriteSample("sample");
    file_reader* reader = CreateMemoryFileReader(s32(bytes.size()), bytes.data());
    // A partial read gives the header and section records but no section blocks, which the steps
    // below load one at a time.
    file_ptr file(ReadPartialFileFromReader(reader));
    ASSERT_TRUE(file);
    ASSERT_EQ(8, file->SectionCount);
    log_recorder log;
    // Section 0 in the caller's memory; the vertex section stays unloaded.
    const mrw_section& main = GetMRWSectionArray(file->Header)[0];
    // Words of 8 bytes give the block the alignment it needs, and the count rounds up: 13 bytes
    // take 2 words.
    std::vector<u64> memory((main.ExpandedSize + 7) / 8);
    ASSERT_TRUE(ReadFileSectionInPlace(reader, file.get(), 0, memory.data()));
    EXPECT_TRUE(file->IsUserMemory[0]);
    // Asking again is not a failure: the call returns true, logs a message and keeps the block
    // that is there.
    EXPECT_TRUE(ReadFileSection(reader, file.get(), 0));
    EXPECT_TRUE(log.Has("Ignored request to read already populated file section 0"));
    EXPECT_TRUE(ReadFileSection(reader, file.get(), 3)) << "an empty section loads as nothing";
    EXPECT_EQ(nullptr, file->Sections[3]);
    mrw_pointer_fixup* fixups = nullptr;
    // The array is allocated for the caller, who must release it once the fix-up is done. The
    // false says that the records need no byte swap.
    ASSERT_TRUE(LoadFixupArray(reader, main, false, &fixups));
    ASSERT_TRUE(FixupFileSectionPhase1(file.get(), 0, fixups));
    MarrowDeallocate(fixups);

    variant root{};
    GetDataTreeFromFile(file.get(), &root);
    // The member is a 4-byte count followed by the pointer slot, so the slot is 4 bytes in.
    void* meshes = ReadPointerSlot(tree_builder::Member(sample::FileType, root.Object, "Meshes") + 4);
    void* mesh = ReadPointerSlot(meshes);
    ASSERT_TRUE(mesh);
    u8* vertices = tree_builder::Member(sample::MeshType, mesh, "Vertices");
    s32 count;
    std::memcpy(&count, vertices, 4);
    // The count survives although the data is absent, so code working on a partly loaded file must
    // test the pointer and not the count.
    EXPECT_EQ(3, count);
    EXPECT_EQ(nullptr, ReadPointerSlot(vertices + 4)) << "a reference into an unloaded section is null";

    // The caller's memory is not released with the section.
    FreeFileSection(file.get(), 0);
    EXPECT_EQ(nullptr, file->Sections[0]);
    EXPECT_FALSE(file->IsUserMemory[0]);
    log.Clear();
    FreeFileSection(file.get(), 8);
    EXPECT_TRUE(log.Has("SectionIndex 8 is out of range [0, 8)"));
    // The block is no longer registered, so its address now belongs to no section.
    EXPECT_EQ(-1, GetFileSectionOfLoadedObject(file.get(), memory.data()));
    reader->CloseFileReaderCallback(reader);
}

TEST(MarrowReadTest, AddressOnePastASectionBelongsToNoSection) {
    std::vector<u8> bytes = WriteSample("sample");
    file_ptr file(Load(bytes));
    ASSERT_TRUE(file);
    const mrw_section& main = GetMRWSectionArray(file->Header)[0];
    const u8* block = static_cast<const u8*>(file->Sections[0]);
    EXPECT_EQ(0, GetFileSectionOfLoadedObject(file.get(), block + main.ExpandedSize - 1));
    // The address after the block may by chance be the start of another section's block, so the
    // result is only required not to be 0.
    s32 past = GetFileSectionOfLoadedObject(file.get(), block + main.ExpandedSize);
    EXPECT_NE(0, past);
    EXPECT_EQ(1, GetFileSectionOfLoadedObject(file.get(), file->Sections[1]));
}

TEST(MarrowReadTest, FileInfoOfTheProgramsTagIsTheRootAndOtherTagsConvertOnce) {
    std::vector<u8> bytes = WriteSample("minimal");
    file_ptr file(Load(bytes));
    ASSERT_TRUE(file);
    variant root{};
    GetDataTreeFromFile(file.get(), &root);
    // When the type tag matches, no copy is made: the result is the root object inside the file's
    // own section.
    EXPECT_EQ(root.Object, static_cast<void*>(GetFileInfo(file.get())));

    file_writer_options options;
    options.TypeTag = 0x80000031;
    bytes = WriteSample("minimal", options);
    file_ptr old(Load(bytes));
    ASSERT_TRUE(old);
    log_recorder log;
    marrow_file_info* converted = GetFileInfo(old.get());
    ASSERT_NE(nullptr, converted);
    EXPECT_NE(root.Object, static_cast<void*>(converted));
    // The converted tree is kept with the file, so the second call returns the same pointer and
    // the warning is logged once.
    EXPECT_EQ(converted, GetFileInfo(old.get()));
    EXPECT_EQ(1, log.Count("File has run-time type tag of 0x80000031, which doesn't match this version of Marrow "
                           "(0x80000032).  Automatic conversion will be attempted."));
}

TEST(MarrowReadTest, NullArgumentsAreReportedByName) {
    log_recorder log;
    EXPECT_EQ(nullptr, ReadEntireFileFromReader(nullptr));
    EXPECT_TRUE(log.Has("Reader is not allowed to be NULL"));
    EXPECT_EQ(nullptr, ReadEntireFile(nullptr));
    EXPECT_TRUE(log.Has("FileName is not allowed to be NULL"));
    EXPECT_EQ(nullptr, ReadEntireFile("/nonexistent/file.anim"));
    EXPECT_TRUE(log.Has("Unable to open /nonexistent/file.anim for reading"));
    GetDataTreeFromFile(nullptr, nullptr);
    EXPECT_TRUE(log.Has("Result is not allowed to be NULL"));
    // Freeing null is allowed and does nothing.
    FreeFile(nullptr);
    file headerless{};
    // A missing header gives tag 0 and a message instead of a read through null.
    EXPECT_EQ(0u, GetFileTypeTag(&headerless));
    EXPECT_TRUE(log.Has("File.Header is not allowed to be NULL"));

    // The memory reader's callbacks called without their reader.
    std::vector<u8> bytes = WriteSample("sample", Options(64, true));
    file_reader* reader = CreateMemoryFileReader(s32(bytes.size()), bytes.data());
    ASSERT_TRUE(reader);
    u8 byte = 0;
    s32 size = 0;
    EXPECT_EQ(0, reader->ReadAtMostCallback(nullptr, 0, 1, &byte));
    EXPECT_FALSE(reader->GetReaderSizeCallback(nullptr, &size));
    // Both callbacks check their reader first and log the same message, hence two.
    EXPECT_EQ(2, log.Count("ReaderInit is not allowed to be NULL"));

    // The record arrays of a partly read byte-reversed file.
    file_ptr file(ReadPartialFileFromReader(reader));
    ASSERT_TRUE(file);
    const mrw_section* sections = GetMRWSectionArray(file->Header);
    s32 mixed = 0;
    // Finds the first section with marshalling records. The bound comes first in the condition, so
    // the array is not read past its end when there is none.
    while (mixed < file->SectionCount && sections[mixed].MarshallFixupArrayCount == 0) {
        ++mixed;
    }
    ASSERT_LT(mixed, file->SectionCount);
    const mrw_section& section = sections[mixed];
    ASSERT_NE(0u, section.PointerFixupArrayCount);
    EXPECT_FALSE(LoadFixupArray(reader, section, true, nullptr));
    EXPECT_TRUE(log.Has("Array is not allowed to be NULL"));
    // Both fix-up phases work on loaded blocks, so every section is read first and the missing
    // array is the only thing wrong.
    for (s32 i = 0; i < file->SectionCount; ++i) {
        ASSERT_TRUE(ReadFileSection(reader, file.get(), i));
    }
    EXPECT_FALSE(FixupFileSectionPhase1(file.get(), mixed, nullptr));
    EXPECT_TRUE(log.Has("PointerFixupArray is not allowed to be NULL"));
    EXPECT_FALSE(FixupFileSectionPhase2(file.get(), mixed, nullptr, nullptr));
    EXPECT_TRUE(log.Has("MarshallFixupArray is not allowed to be NULL"));
    // A failed second phase must not mark the section as marshalled, or its bytes would pass for
    // host order while still reversed.
    EXPECT_FALSE(file->Marshalled[mixed]);
    reader->CloseFileReaderCallback(reader);
}

// Running out of memory for the record arrays of a whole read fails the read
// with its message (and, under the leak check, leaves nothing allocated).
TEST(MarrowReadTest, RecordArraysThatCannotBeAllocatedFailTheRead) {
    std::vector<u8> big = WriteSample("sample", Options(64, true));
    u32 mixed = 0;
    // The same search as on a loaded file, but done on the raw bytes, so the counts are read as
    // big-endian words.
    while (mixed < 8 && GetWord(big, SectionFieldAt(mixed, MarshallCountField), true) == 0) {
        ++mixed;
    }
    ASSERT_LT(mixed, 8u);
    struct row {
        std::vector<u8> Bytes;
        // The size in bytes of the one request to refuse; it has to equal what the reader asks
        // for, so it must follow any change to the record sizes.
        std::size_t Refused;
        std::string Message;
    } rows[] = {
        // The marshalling records of a byte-reversed file, 16 bytes each.
        {big, 16 * std::size_t(GetWord(big, SectionFieldAt(mixed, MarshallCountField), true)),
         "ReadEntireFile: unable to load marshalling array for section: " + std::to_string(mixed)},
        // The two arrays of one pointer per section (8) of a file with 32-bit pointers.
        {WriteSample("sample", Options(32, false)), 8 * sizeof(void*),
         "ReadRestOfFileFromReaderPointerSize: unable to allocate fixup arrays"},
    };
    for (const row& r : rows) {
        log_recorder log;
        // Lives for one row only, so the next row starts with a working allocator.
        refused_allocation_size refused(r.Refused);
        EXPECT_EQ(nullptr, Load(r.Bytes)) << r.Message;
        EXPECT_TRUE(log.Has(r.Message)) << log.All();
    }
}

TEST(MarrowReadTest, ACompressedSectionWhoseBufferCannotBeAllocatedFails) {
    std::vector<u8> bytes = WriteSample("minimal");
    // Only the compression code changes and the data stays as it was. That does not matter,
    // because the load must fail before anything is decoded.
    PutWord(bytes, SectionFieldAt(0, CompressionField), Kompa1Compression, false);
    // These are static because a lambda turns into a plain function pointer only when it captures
    // nothing.
    static u32 refusedSize;
    // The buffer for the compressed bytes is requested 4 bytes larger than the stored data, and
    // this size singles it out.
    refusedSize = GetWord(bytes, SectionFieldAt(0, DataSizeField), false) + 4;
    allocator_callbacks previous;
    GetAllocator(&previous);
    static allocate_function realAllocate;
    realAllocate = previous.Allocate;
    SetAllocator({[](const char* File, s32 Line, std::size_t Alignment, std::size_t Size) -> void* {
                      // All other sizes go through to the real allocator, so the load gets as far
                      // as this buffer.
                      return Size == refusedSize ? nullptr : realAllocate(File, Line, Alignment, Size);
                  },
                  previous.Deallocate});
    log_recorder log;
    EXPECT_EQ(nullptr, Load(bytes));
    // Restored before the remaining checks. Nothing above can leave the test early, so the
    // replacement cannot outlive it.
    SetAllocator(previous);
    EXPECT_TRUE(log.HasPart("Unable to allocate")) << log.All();
    EXPECT_TRUE(log.Has("ReadEntireFileFromReader: Failed to load section: 0"));
}
