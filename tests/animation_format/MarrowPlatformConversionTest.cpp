// Pointer-size and byte-order conversion in every direction: a file of one
// layout is rebuilt in another and then in this platform's, and must hold the
// same tree as the file written natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MarrowTestSupport.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "animation_format/MarrowPlatformConversion.h"
#include "platform/marrow/MarrowAllocator.h"

namespace {

using namespace marrow;

struct layout {
    s32 PointerSize;
    bool Big;
};

std::string Name(const layout& L) { return std::to_string(L.PointerSize) + (L.Big ? " BE" : " LE"); }

// Loads every section in the file's own byte order with its records, as the
// reader's conversion path does, then converts through Via to this platform.
std::string ConvertThrough(const std::vector<u8>& Bytes, const layout& Via, std::string* Error) {
    file_reader* reader = CreateMemoryFileReader(s32(Bytes.size()), Bytes.data());
    file* file = ReadPartialFileFromReader(reader);
    std::string text;
    std::vector<mrw_pointer_fixup*> fixups;
    std::vector<mrw_mixed_marshalling_fixup*> marshalls;
    auto finish = [&](const std::string& Why) {
        *Error = Why;
        for (auto* f : fixups) {
            MarrowDeallocate(f);
        }
        for (auto* m : marshalls) {
            MarrowDeallocate(m);
        }
        FreeFile(file);
        reader->CloseFileReaderCallback(reader);
        return text;
    };
    if (!file) {
        return finish("partial read failed");
    }
    s32 sourcePointerSize = 0;
    bool sourceReversed = false;
    GetMagicValueProperties(file->SourceMagicValue, &sourcePointerSize, &sourceReversed);
    fixups.assign(std::size_t(file->SectionCount), nullptr);
    marshalls.assign(std::size_t(file->SectionCount), nullptr);
    for (s32 i = 0; i < file->SectionCount; ++i) {
        const mrw_section& section = GetMRWSectionArray(file->Header)[i];
        if (!ReadFileSection(reader, file, i) || !LoadFixupArray(reader, section, file->IsByteReversed, &fixups[i]) ||
            !LoadMarshallingArray(reader, section, file->IsByteReversed, &marshalls[i])) {
            return finish("section read failed");
        }
        if (file->Sections[i] && file->IsByteReversed) {
            ReverseSection(section.Start16Bit, section.Start8Bit, section.ExpandedSize, file->Sections[i]);
        }
    }
    if (!PlatformConversion(sourcePointerSize, sourceReversed, Via.PointerSize, Via.Big, file, fixups.data(),
                            marshalls.data())) {
        return finish("conversion to the intermediate layout failed");
    }
    if (file->IsByteReversed != Via.Big) {
        return finish("the byte-reversed flag does not follow the destination");
    }
    if (!PlatformConversion(Via.PointerSize, Via.Big, 64, false, file, fixups.data(), marshalls.data())) {
        return finish("conversion to this platform failed");
    }
    for (s32 i = 0; i < file->SectionCount; ++i) {
        if (!FixupFileSectionPhase1(file, i, fixups[i])) {
            return finish("fix-up failed");
        }
    }
    text = marrow_test::DumpOf(*file);
    return finish("");
}

TEST(MarrowPlatformConversionTest, AnyLayoutConvertsToAnyOtherAndBack) {
    const layout layouts[] = {{32, false}, {32, true}, {64, false}, {64, true}};
    marrow::file* native = marrow_test::Load(marrow_test::WriteSample("sample"));
    ASSERT_NE(native, nullptr);
    const std::string expected = marrow_test::DumpOf(*native);
    FreeFile(native);
    for (const layout& from : layouts) {
        std::vector<u8> bytes = marrow_test::WriteSample("sample", marrow_test::Options(from.PointerSize, from.Big));
        for (const layout& via : layouts) {
            SCOPED_TRACE(Name(from) + " -> " + Name(via));
            std::string error;
            std::string text = ConvertThrough(bytes, via, &error);
            EXPECT_EQ(error, "");
            EXPECT_EQ(text, expected);
        }
    }
}

TEST(MarrowPlatformConversionTest, ThirtyTwoBitFilesLoadThroughTheConversionPath) {
    marrow::file* native = marrow_test::Load(marrow_test::WriteSample("sample"));
    ASSERT_NE(native, nullptr);
    const std::string expected = marrow_test::DumpOf(*native);
    FreeFile(native);
    for (bool big : {false, true}) {
        marrow_test::log_recorder log;
        marrow::file* file = marrow_test::Load(marrow_test::WriteSample("sample", marrow_test::Options(32, big)));
        ASSERT_NE(file, nullptr) << log.All();
        EXPECT_TRUE(log.Has("Converting pointer size from 32 to 64.  This is EXTREMELY SLOW!"));
        EXPECT_FALSE(file->IsByteReversed);
        EXPECT_EQ(marrow_test::DumpOf(*file), expected);
        FreeFile(file);
    }
}

}  // namespace

namespace {

using namespace marrow;

const data_type_definition NamedType[] = {DefineMember(StringMember, "Name"), EndOfDefinition()};
const data_type_definition HolderType[] = {DefineMember(ReferenceToArrayMember, "Items", NamedType), EndOfDefinition()};
const data_type_definition HoldersType[] = {DefineMember(ArrayOfReferencesMember, "Holders", HolderType),
                                            EndOfDefinition()};

// Holders of one array, holder i with N - i items; returns a 32-bit
// little-endian file (it loads through the conversion on this platform) and
// where holder i's count lies.
std::vector<u8> HoldersFile(u32 N, std::vector<std::size_t>* Counts) {
    tree_builder builder;
    void* items = builder.New(NamedType, s32(N));
    for (u32 i = 0; i < N; ++i) {
        tree_builder::SetReference(NamedType, static_cast<u8*>(items) + i * sizeof(void*), "Name",
                                   builder.String("n"));
    }
    void* slots = builder.NewPointerArray(s32(N));
    for (u32 i = 0; i < N; ++i) {
        void* holder = builder.New(HolderType);
        tree_builder::SetArray(HolderType, holder, "Items", s32(N - i), items);
        tree_builder::SetSlot(slots, s32(i), holder);
    }
    void* root = builder.New(HoldersType);
    tree_builder::SetArray(HoldersType, root, "Holders", s32(N), slots);
    std::vector<u8> bytes;
    std::string error;
    if (!WriteMarrowFile(variant{HoldersType, root}, marrow_test::Options(32, false), &bytes, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    // The holders' counts: N, N - 1, ... 1, each followed by its pointer word.
    const u32 data = marrow_test::GetWord(bytes, marrow_test::SectionFieldAt(0, marrow_test::DataOffsetField), false);
    for (std::size_t at = data; at + 8 * N <= bytes.size() && Counts->empty(); at += 4) {
        bool run = true;
        for (u32 i = 0; i < N && run; ++i) {
            run = marrow_test::GetWord(bytes, at + 8 * i, false) == N - i;
        }
        for (u32 i = 0; run && i < N; ++i) {
            Counts->push_back(at + 8 * i);
        }
    }
    return bytes;
}

// Holders that each need a longer run of one shared array: every one is a
// new copy to walk, work that grows with the square of the file.
TEST(MarrowPlatformConversionTest, StoredCountsCannotMakeTheWorkExceedTheFilesSize) {
    constexpr u32 N = 2000;
    std::vector<std::size_t> counts;
    const std::vector<u8> pristine = HoldersFile(N, &counts);
    ASSERT_EQ(counts.size(), N);
    {
        marrow_test::log_recorder log;
        marrow::file* file = marrow_test::Load(pristine);
        ASSERT_NE(file, nullptr) << log.All();
        FreeFile(file);
    }

    std::vector<u8> growing = pristine;
    for (u32 i = 0; i < N; ++i) {
        marrow_test::PutWord(growing, counts[i], i + 1, false);
    }
    marrow_test::log_recorder log;
    EXPECT_EQ(marrow_test::Load(growing), nullptr);
    EXPECT_TRUE(log.HasPart("more work than a file of its size")) << log.All();
}

// An array of objects of no size claiming 2^31 - 1 of them: nothing to walk,
// copy or dump per item (it took minutes).
const data_type_definition NothingType[] = {EndOfDefinition()};
const data_type_definition NothingRootType[] = {DefineMember(Int32Member, "Marker"),
                                                DefineMember(ReferenceToArrayMember, "Nothing", NothingType),
                                                DefineMember(ReferenceMember, "Named", NamedType), EndOfDefinition()};

TEST(MarrowPlatformConversionTest, AnArrayOfEmptyObjectsCostsNothingPerItem) {
    tree_builder builder;
    void* named = builder.New(NamedType);
    builder.SetString(NamedType, named, "Name", "x");
    void* root = builder.New(NothingRootType);
    tree_builder::Set<s32>(NothingRootType, root, "Marker", 0x5A5A5A5A);
    tree_builder::SetArray(NothingRootType, root, "Nothing", 1, named);
    tree_builder::SetReference(NothingRootType, root, "Named", named);
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(WriteMarrowFile(variant{NothingRootType, root}, marrow_test::Options(32, false), &bytes, &error))
        << error;
    bool patched = false;
    for (std::size_t at = 0; at + 8 <= bytes.size() && !patched; at += 4) {
        if (marrow_test::GetWord(bytes, at, false) == 0x5A5A5A5A && marrow_test::GetWord(bytes, at + 4, false) == 1) {
            marrow_test::PutWord(bytes, at + 4, 0x7FFFFFFF, false);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    marrow_test::log_recorder log;
    marrow::file* file = marrow_test::Load(bytes);
    ASSERT_NE(file, nullptr) << log.All();
    const std::string dump = marrow_test::DumpOf(*file);
    FreeFile(file);
    EXPECT_NE(dump.find("Marker = 1515870810\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Named.Name = \"x\"\n"), std::string::npos) << dump;
}

}  // namespace
