// Pointer-size and byte-order conversion in every direction: a file of one
// layout is rebuilt in another and then in this platform's, and must hold the
// same tree as the file written natively.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

// A file with every section loaded in its own byte order and its records,
// as the reader's conversion path leaves it before converting.
struct conversion_input {
    explicit conversion_input(const std::vector<u8>& Bytes)
        : Reader(CreateMemoryFileReader(s32(Bytes.size()), Bytes.data())), File(ReadPartialFileFromReader(Reader)) {
        if (!File) {
            Error = "partial read failed";
            return;
        }
        GetMagicValueProperties(File->SourceMagicValue, &PointerSize, &Reversed);
        Fixups.assign(std::size_t(File->SectionCount), nullptr);
        Marshalls.assign(std::size_t(File->SectionCount), nullptr);
        for (s32 i = 0; i < File->SectionCount; ++i) {
            const mrw_section& section = GetMRWSectionArray(File->Header)[i];
            if (!ReadFileSection(Reader, File, i) ||
                !LoadFixupArray(Reader, section, File->IsByteReversed, &Fixups[i]) ||
                !LoadMarshallingArray(Reader, section, File->IsByteReversed, &Marshalls[i])) {
                Error = "section read failed";
                return;
            }
            if (File->Sections[i] && File->IsByteReversed) {
                ReverseSection(section.Start16Bit, section.Start8Bit, section.ExpandedSize, File->Sections[i]);
            }
        }
    }
    ~conversion_input() {
        for (auto* f : Fixups) {
            MarrowDeallocate(f);
        }
        for (auto* m : Marshalls) {
            MarrowDeallocate(m);
        }
        FreeFile(File);
        Reader->CloseFileReaderCallback(Reader);
    }
    conversion_input(const conversion_input&) = delete;
    conversion_input& operator=(const conversion_input&) = delete;
    bool Convert(s32 ToPointerSize, bool ToBig, conversion_counts* Counts = nullptr) {
        bool converted = PlatformConversion(PointerSize, Reversed, ToPointerSize, ToBig, File, Fixups.data(),
                                            Marshalls.data(), Counts);
        PointerSize = ToPointerSize;
        Reversed = ToBig;
        return converted;
    }

    file_reader* Reader;
    file* File;
    std::vector<mrw_pointer_fixup*> Fixups;
    std::vector<mrw_mixed_marshalling_fixup*> Marshalls;
    s32 PointerSize = 0;
    bool Reversed = false;
    std::string Error;
};

// Converts through Via to this platform, as the reader's path does.
std::string ConvertThrough(const std::vector<u8>& Bytes, const layout& Via, std::string* Error) {
    conversion_input input(Bytes);
    *Error = input.Error;
    if (!Error->empty()) {
        return "";
    }
    if (!input.Convert(Via.PointerSize, Via.Big)) {
        *Error = "conversion to the intermediate layout failed";
        return "";
    }
    if (input.File->IsByteReversed != Via.Big) {
        *Error = "the byte-reversed flag does not follow the destination";
        return "";
    }
    if (!input.Convert(64, false)) {
        *Error = "conversion to this platform failed";
        return "";
    }
    for (s32 i = 0; i < input.File->SectionCount; ++i) {
        if (!FixupFileSectionPhase1(input.File, i, input.Fixups[i])) {
            *Error = "fix-up failed";
            return "";
        }
    }
    return marrow_test::DumpOf(*input.File);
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

// Holders that each need a longer run of one shared array: copied once per
// count, the copies and their walks would grow with the square of the file.
// The array is copied once, at the longest run asked for, and each element
// walked once.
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
    marrow::file* file = marrow_test::Load(growing);
    EXPECT_NE(file, nullptr) << log.All();
    FreeFile(file);
    conversion_input input(growing);
    ASSERT_EQ(input.Error, "");
    conversion_counts copies;
    EXPECT_TRUE(input.Convert(64, false, &copies)) << log.All();
    EXPECT_EQ(copies.MostCopiesOfAPlace, 1u);
    // The root, the N holders and the shared array.
    EXPECT_EQ(copies.Objects, N + 2);
}

// An array of objects of no size claiming 2^31 - 1 of them: the conversion
// has nothing to walk or copy per item (it took minutes), and the load's tree
// check then refuses more elements than the file has bytes.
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
    EXPECT_EQ(marrow_test::Load(bytes), nullptr);
    EXPECT_FALSE(log.HasPart("more work than a file of its size")) << log.All();
    EXPECT_TRUE(log.HasPart("object tree")) << log.All();
}

}  // namespace

// Files laid out word by word as a 32-bit big-endian writer stores them: on
// this platform they load through the conversion.
namespace marrow_conversion_hand {

using namespace marrow;

struct fixup {
    u32 From, To;
};

class section_image {
public:
    u32 Here() const { return u32(Bytes.size()); }
    void Word(u32 Value) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(u8(Value >> (24 - 8 * i)));
    }
    // A 32-byte member record; its name and reference type are fix-ups.
    void Member(u32 Type, u32 Width = 0) {
        Word(Type);
        Word(0);
        Word(0);
        Word(Width);
        for (int i = 0; i < 4; ++i) Word(0);
    }
    void Text(const char* Value) { Bytes.insert(Bytes.end(), Value, Value + std::strlen(Value) + 1); }
    std::vector<u8> Bytes;
};

// One section (all of it in the 32-bit region except the names at Names),
// the root object at 0 and its type at RootType.
std::vector<u8> File(const section_image& Section, u32 Names, u32 RootType, const std::vector<fixup>& Fixups) {
    section_image f;
    for (u32 w : {0xB595110Eu, 0x4BB5A56Au, 0x502828EBu, 0x04B37825u}) f.Word(w);
    const u32 headerSize = 32 + 72 + 44;
    const u32 dataSize = u32(Section.Bytes.size());
    const u32 fixupOffset = (headerSize + dataSize + 3) & ~3u;
    const u32 total = fixupOffset + 12 * u32(Fixups.size());
    for (u32 w : {headerSize, 0u, 0u, 0u}) f.Word(w);
    const u32 header[18] = {7, total, 0, 72, 1, 0, RootType, 0, 0, 0x80000032};
    for (u32 w : header) f.Word(w);
    for (u32 w : {0u, headerSize, dataSize, dataSize, 4u, Names, Names, fixupOffset, u32(Fixups.size()), total, 0u}) {
        f.Word(w);
    }
    f.Bytes.insert(f.Bytes.end(), Section.Bytes.begin(), Section.Bytes.end());
    while (f.Bytes.size() % 4) f.Bytes.push_back(0);
    for (const fixup& x : Fixups) {
        f.Word(x.From);
        f.Word(0);
        f.Word(x.To);
    }
    return f.Bytes;
}

using marrow_test::file_ptr;

// Root { Left, Right: arrays of references to Value { V } }, both over one
// stored pointer array of two values (7 and 9).
TEST(MarrowPlatformConversionTest, APointerArraySharedByTwoHoldersIsRebuiltForEach) {
    section_image s;
    for (u32 w : {2u, 0u, 2u, 0u}) s.Word(w);
    const u32 rootType = s.Here();  // 16
    s.Member(ArrayOfReferencesMember);
    s.Member(ArrayOfReferencesMember);
    s.Member(EndMember);
    const u32 valueType = s.Here();  // 112
    s.Member(Int32Member);
    s.Member(EndMember);
    const u32 slots = s.Here();  // 176
    s.Word(0);
    s.Word(0);
    const u32 values = s.Here();  // 184
    s.Word(7);
    s.Word(9);
    const u32 names = s.Here();  // 192
    s.Text("Left");
    s.Text("Right");
    s.Text("V");
    const std::vector<fixup> fixups = {
        {4, slots},      {12, slots},     {rootType + 4, names}, {rootType + 8, valueType}, {rootType + 36, names + 5},
        {rootType + 40, valueType}, {valueType + 4, names + 11}, {slots, values}, {slots + 4, values + 4}};

    marrow_test::log_recorder log;
    file_ptr file(marrow_test::Load(File(s, names, rootType, fixups)));
    ASSERT_TRUE(file) << log.All();
    variant root{};
    GetDataTreeFromFile(file.get(), &root);
    ASSERT_NE(root.Object, nullptr);
    // This platform's layout: count (4 bytes), pointer (8 bytes), twice.
    const u8* object = static_cast<const u8*>(root.Object);
    void* const* left = static_cast<void* const*>(ReadPointerSlot(object + 4));
    void* const* right = static_cast<void* const*>(ReadPointerSlot(object + 16));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right) << "each holder has an array of its own";
    for (int i = 0; i < 2; ++i) {
        void* l = ReadPointerSlot(left + i);
        EXPECT_EQ(l, ReadPointerSlot(right + i)) << "the values are copied once";
        s32 value;
        std::memcpy(&value, l, 4);
        EXPECT_EQ(i == 0 ? 7 : 9, value);
    }
    EXPECT_EQ("Left[0].V = 7\nLeft[1].V = 9\nRight[0] = -> Left[0]\nRight[1] = -> Left[1]\n",
              marrow_test::DumpOf(*file));
}

// Which pointer slots of an array member come out set: an empty array at a
// stored place is still an array; a variant array's type goes with its array.
TEST(MarrowPlatformConversionTest, ArrayMembersKeepTheirPointersExactlyWhenTheArrayIsStored) {
    struct array_case {
        const char* Name;
        u32 Member;
        std::vector<u32> Root;      // the root object's words
        std::vector<fixup> Fixups;  // Element and Array as 0x10000 and 0x20000
        // This platform's layout: the pointer slots and whether each is set.
        std::vector<std::pair<u32, bool>> Slots;
    };
    constexpr u32 Element = 0x10000, Array = 0x20000;
    const array_case cases[] = {
        {"an empty array at a stored place", ReferenceToArrayMember, {0, 0}, {{4, Array}}, {{4, true}}},
        {"an empty array without a place", ReferenceToArrayMember, {0, 0}, {}, {{4, false}}},
        {"an empty array of references at a stored place", ArrayOfReferencesMember, {0, 0}, {{4, Array}},
         {{4, true}}},
        {"a variant array without its array", ReferenceToVariantArrayMember, {0, 0, 0}, {{0, Element}},
         {{0, false}, {12, false}}},
        {"an empty variant array at a stored place", ReferenceToVariantArrayMember, {0, 0, 0},
         {{0, Element}, {8, Array}}, {{0, true}, {12, true}}},
        {"a variant array of one", ReferenceToVariantArrayMember, {0, 1, 0}, {{0, Element}, {8, Array}},
         {{0, true}, {12, true}}},
    };
    for (const array_case& c : cases) {
        SCOPED_TRACE(c.Name);
        section_image s;
        for (u32 w : c.Root) s.Word(w);
        while (s.Here() < 0x10) s.Word(0);
        const u32 rootType = s.Here();
        s.Member(c.Member);
        s.Member(EndMember);
        const u32 element = s.Here();
        s.Member(Int32Member);
        s.Member(EndMember);
        const u32 array = s.Here();
        s.Word(5);
        const u32 names = s.Here();
        s.Text("");
        std::vector<fixup> fixups;
        if (c.Member != ReferenceToVariantArrayMember) fixups.push_back({rootType + 8, element});
        for (fixup f : c.Fixups) {
            f.To = f.To == Array ? array : element;
            fixups.push_back(f);
        }
        marrow_test::log_recorder log;
        file_ptr file(marrow_test::Load(File(s, names, rootType, fixups)));
        ASSERT_TRUE(file) << log.All();
        variant root{};
        GetDataTreeFromFile(file.get(), &root);
        ASSERT_NE(root.Object, nullptr);
        const u8* object = static_cast<const u8*>(root.Object);
        for (auto [offset, set] : c.Slots) {
            EXPECT_EQ(set, ReadPointerSlot(object + offset) != nullptr) << "slot at " << offset;
        }
    }
}

// Each file fails the conversion at one place, which the log names.
TEST(MarrowPlatformConversionTest, FailuresNameWhereTheWalkStopped) {
    struct failure_case {
        const char* Name;
        std::vector<u32> Root;  // the root object's words
        // Member types of the root type, then of a second type at Second;
        // 99 is no member type.
        std::vector<u32> RootMembers, SecondMembers;
        std::vector<u32> Extra;  // words after the types (an element at Extra)
        std::vector<fixup> Fixups;  // Second and Extra as 0x10000 and 0x20000 + offset
        const char* Message;
    };
    constexpr u32 Second = 0x10000, Extra = 0x20000;
    const failure_case cases[] = {
        {"a null reference whose type is missing", {0}, {ReferenceMember}, {}, {}, {},
         "PlatformConversion::TraverseTree: Failed to CopySubObjects"},
        {"an empty array of references whose element type is missing", {0, 0}, {ArrayOfReferencesMember}, {}, {}, {},
         "PlatformConversion::TraverseTree: Failed to CopySubObjects"},
        {"an empty array whose element type is missing", {0, 0}, {ReferenceToArrayMember}, {}, {}, {},
         "PlatformConversion::TraverseTree: Failed to CopySubObjects"},
        {"a reference to an unreadable type", {0}, {ReferenceMember}, {99}, {}, {{0x10 + 8, Second}},
         "PlatformConversion::TraverseTree: Failed to copy type"},
        {"an array whose element fails", {1, 0}, {ReferenceToArrayMember}, {ReferenceMember}, {0},
         {{0x10 + 8, Second}, {4, Extra}},
         "PlatformConversion::CopySubObjects: Failed to copy ReferenceToArrayMember SubObjects"},
        {"a variant array whose element fails", {0, 1, 0}, {ReferenceToVariantArrayMember}, {ReferenceMember}, {0},
         {{0, Second}, {8, Extra}},
         "PlatformConversion::CopySubObjects: Failed to copy ReferenceToVariantArrayMember SubObjects"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.Name);
        section_image s;
        for (u32 w : c.Root) s.Word(w);
        while (s.Here() < 0x10) s.Word(0);
        const u32 rootType = s.Here();
        for (u32 m : c.RootMembers) s.Member(m);
        s.Member(EndMember);
        const u32 second = s.Here();
        for (u32 m : c.SecondMembers) s.Member(m);
        s.Member(EndMember);
        const u32 extra = s.Here();
        for (u32 w : c.Extra) s.Word(w);
        const u32 names = s.Here();
        s.Text("");
        std::vector<fixup> fixups;
        for (fixup f : c.Fixups) {
            f.To = f.To >= Extra ? extra + (f.To - Extra) : f.To >= Second ? second + (f.To - Second) : f.To;
            fixups.push_back(f);
        }
        marrow_test::log_recorder log;
        file_ptr file(marrow_test::Load(File(s, names, rootType, fixups)));
        EXPECT_FALSE(file);
        EXPECT_TRUE(log.Has(c.Message)) << log.All();
        EXPECT_TRUE(log.Has("PlatformConversion: Initial tree traversal failed")) << log.All();
    }
}

// The flattened sections cannot be allocated: the walk itself succeeded.
TEST(MarrowPlatformConversionTest, AFlattenedSectionThatCannotBeAllocatedIsReportedAsSuch) {
    const std::vector<u8> bytes = marrow_test::WriteSample("minimal", marrow_test::Options(32, true));
    allocator_callbacks previous;
    GetAllocator(&previous);
    static allocate_function realAllocate;
    realAllocate = previous.Allocate;
    SetAllocator({[](const char* File, s32 Line, std::size_t Alignment, std::size_t Size) -> void* {
                      return std::strstr(File, "MarrowPlatformConversion") ? nullptr
                                                                           : realAllocate(File, Line, Alignment, Size);
                  },
                  previous.Deallocate});
    marrow_test::log_recorder log;
    file_ptr file(marrow_test::Load(bytes));
    SetAllocator(previous);
    EXPECT_FALSE(file);
    EXPECT_TRUE(log.HasPart("WriteFixupsAndFlattenSections: Failed to create flattened array (attempting: "))
        << log.All();
    EXPECT_TRUE(log.Has("PlatformConversion: Failed to write flattened sections and fixups")) << log.All();
    EXPECT_FALSE(log.Has("PlatformConversion: Initial tree traversal failed")) << log.All();
}

}  // namespace marrow_conversion_hand

namespace {

using namespace marrow;

// A one-section little-endian file laid out by hand (our writer copies an
// array once per type it is reached as): K holders, each of a type of its
// own, each holding the same array of N elements as an element type of its
// own. Every (type, element) pair is one more object for a walk that copies
// or checks per type. Pointers are PointerBytes wide; no names.
struct hand_laid_section {
    explicit hand_laid_section(u32 PointerBytes) : P(PointerBytes), R(PointerBytes == 4 ? 32 : 44) {}
    u32 Grow(u32 Bytes) {
        const u32 where = u32(Data.size());
        Data.resize(Data.size() + Bytes, 0);
        return where;
    }
    void Put(u32 At, u32 Value) { std::memcpy(&Data[At], &Value, 4); }
    // A definition of one member and the end record.
    u32 Type(s32 Member) {
        const u32 where = Grow(2 * R);
        Put(where, u32(Member));
        return where;
    }
    void Refer(u32 From, u32 To) {
        Fixups.push_back(From);
        Fixups.push_back(0);
        Fixups.push_back(To);
    }
    const u32 P, R;
    std::vector<u8> Data;
    std::vector<u32> Fixups;  // from, section, offset
};

std::vector<u8> SharedArrayFile(u32 K, u32 N, u32 PointerBytes) {
    hand_laid_section s(PointerBytes);
    const u32 P = PointerBytes;
    const u32 root = s.Grow(4 + P);
    const u32 rootType = s.Type(ReferenceToArrayMember);
    const u32 slotType = s.Type(VariantReferenceMember);
    const u32 leafType = s.Type(Int32Member);
    s.Refer(rootType + 4 + P, slotType);
    const u32 array = s.Grow(N * P);
    const u32 slots = s.Grow(K * 2 * P);
    s.Put(root, K);
    s.Refer(root + 4, slots);
    for (u32 k = 0; k < K; ++k) {
        const u32 element = s.Type(ReferenceMember);
        s.Refer(element + 4 + P, leafType);
        const u32 holderType = s.Type(ReferenceToArrayMember);
        s.Refer(holderType + 4 + P, element);
        const u32 holder = s.Grow(4 + P);
        s.Put(holder, N);
        s.Refer(holder + 4, array);
        s.Refer(slots + k * 2 * P, holderType);
        s.Refer(slots + k * 2 * P + P, holder);
    }
    // The magic rows of the 32-bit and 64-bit little-endian layouts, as
    // big-endian words; each is stored little-endian like every other word.
    static const u32 Row32[4] = {0xC06CDE29u, 0x2B53A4BAu, 0xA5B7F525u, 0xEEE266F6u};
    static const u32 Row64[4] = {0x5E499BE5u, 0x141F636Fu, 0xA9EB131Eu, 0xC4EDBE90u};
    const u32 headerSize = 32 + 72 + 44, dataSize = u32(s.Data.size()), fixupOffset = headerSize + dataSize;
    const u32 fixupCount = u32(s.Fixups.size() / 3);
    const u32* row = P == 4 ? Row32 : Row64;
    std::vector<u32> words(row, row + 4);
    // HeaderSize, HeaderFormat, reserved; the header (version, total size,
    // CRC, section array offset and count, root type and root object
    // references, type tag, the rest 0); one stored section of 32-bit words.
    const u32 head[] = {headerSize, 0, 0, 0, 7, fixupOffset + 12 * fixupCount, 0, 72, 1, 0, rootType, 0, root,
                        0x80000032u, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, headerSize, dataSize, dataSize, 8, dataSize, dataSize, fixupOffset, fixupCount, 0, 0};
    words.insert(words.end(), std::begin(head), std::end(head));
    std::vector<u8> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.insert(bytes.end(), s.Data.begin(), s.Data.end());
    const std::size_t at = bytes.size();
    bytes.resize(at + s.Fixups.size() * 4);
    std::memcpy(bytes.data() + at, s.Fixups.data(), s.Fixups.size() * 4);
    return bytes;
}

// 500 types over one array of 500 elements: a quarter of a million (type,
// element) pairs from a file of about 100 KB. The conversion copies the
// shared array once, for the first type that reaches it (the other holders
// point at that copy); the load's tree check then refuses to walk the pairs.
// A file of a few types over the same array loads.
TEST(MarrowPlatformConversionTest, TypesWalkingOneSharedArrayAreBoundedByTheFile) {
    struct row {
        u32 K;
        s32 PointerSize;
        bool Loads;
    };
    const row rows[] = {{4, 64, true}, {4, 32, true}, {500, 64, false}, {500, 32, false}};
    for (const row& r : rows) {
        const std::vector<u8> bytes = SharedArrayFile(r.K, 500, u32(r.PointerSize / 8));
        {
            marrow_test::log_recorder log;
            marrow::file* file = marrow_test::Load(bytes);
            EXPECT_EQ(file != nullptr, r.Loads)
                << r.K << " types, " << r.PointerSize << " bits (" << bytes.size() << " bytes): " << log.All();
            if (!r.Loads) {
                EXPECT_TRUE(log.HasPart("The object tree takes more walking than a file of its size can need"))
                    << r.K << " types, " << r.PointerSize << " bits: " << log.All();
            }
            FreeFile(file);
        }
        if (r.PointerSize == 32) {
            marrow_test::log_recorder log;
            conversion_input input(bytes);
            ASSERT_EQ(input.Error, "");
            conversion_counts counts;
            EXPECT_TRUE(input.Convert(64, false, &counts)) << r.K << " types: " << log.All();
            EXPECT_EQ(counts.MostCopiesOfAPlace, 1u) << r.K << " types";
            // The root, its array of K slots, the K holders and the shared array.
            EXPECT_EQ(counts.Objects, r.K + 3) << r.K << " types";
        }
    }
}

}  // namespace
