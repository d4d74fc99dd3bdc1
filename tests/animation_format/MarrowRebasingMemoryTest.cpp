// Rebasing's own memory, taken from the runtime's allocator: plain arrays
// cost it nothing per element, and a refused request fails the rebasing with
// the image untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "MarrowTestSupport.h"
#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTreeConversion.h"
#include "platform/marrow/MarrowAllocator.h"

using namespace marrow;
using marrow_test::log_recorder;

namespace {

// Counts the runtime allocator's requests while it lives, refusing the one
// numbered Refused (from 0) when one is given; the previous allocator is
// back afterwards.
class allocation_counter {
public:
    explicit allocation_counter(long long Refused = -1) {
        GetAllocator(&Previous);
        Real = Previous.Allocate;
        Calls = 0;
        Bytes = 0;
        RefusedCall = Refused;
        SetAllocator({Allocate, Previous.Deallocate});
    }
    ~allocation_counter() { SetAllocator(Previous); }
    static long long Calls;
    static unsigned long long Bytes;

private:
    static void* Allocate(const char* File, s32 Line, std::size_t Alignment, std::size_t Size) {
        if (Calls++ == RefusedCall) {
            return nullptr;
        }
        Bytes += Size;
        return Real(File, Line, Alignment, Size);
    }
    static allocate_function Real;
    static long long RefusedCall;
    allocator_callbacks Previous{};
};
long long allocation_counter::Calls = 0;
unsigned long long allocation_counter::Bytes = 0;
allocate_function allocation_counter::Real = nullptr;
long long allocation_counter::RefusedCall = -1;

// The most bytes the runtime's allocator held at once while it lives.
class peak_memory {
public:
    peak_memory() {
        GetAllocator(&Previous);
        Real() = Previous;
        Live().clear();
        Now() = 0;
        Peak() = 0;
        SetAllocator({Allocate, Deallocate});
    }
    ~peak_memory() { SetAllocator(Previous); }
    static u64 Bytes() { return Peak(); }

private:
    static void* Allocate(const char* File, s32 Line, std::size_t Alignment, std::size_t Size) {
        void* memory = Real().Allocate(File, Line, Alignment, Size);
        if (memory) {
            Live()[memory] = Size;
            Now() += Size;
            Peak() = std::max(Peak(), Now());
        }
        return memory;
    }
    static void Deallocate(const char* File, s32 Line, void* Memory) {
        auto live = Live().find(Memory);
        if (live != Live().end()) {
            Now() -= live->second;
            Live().erase(live);
        }
        Real().Deallocate(File, Line, Memory);
    }
    static allocator_callbacks& Real() {
        static allocator_callbacks real{};
        return real;
    }
    static std::unordered_map<void*, std::size_t>& Live() {
        static std::unordered_map<void*, std::size_t> live;
        return live;
    }
    static u64& Now() {
        static u64 now = 0;
        return now;
    }
    static u64& Peak() {
        static u64 peak = 0;
        return peak;
    }
    allocator_callbacks Previous{};
};

void Put64(std::vector<u8>& Image, u64 At, u64 Value) { std::memcpy(Image.data() + At, &Value, 8); }
void Put32(std::vector<u8>& Image, u64 At, s32 Value) { std::memcpy(Image.data() + At, &Value, 4); }
u64 Get64(const std::vector<u8>& Image, u64 At) {
    u64 value;
    std::memcpy(&value, Image.data() + At, 8);
    return value;
}

// { Name, Bytes -> UInt8[], Floats -> Real32[] }: 8 + 12 + 12 bytes.
const data_type_definition PlainArraysType[] = {DefineMember(StringMember, "Name"),
                                                DefineMember(ReferenceToArrayMember, "Bytes", UInt8Type),
                                                DefineMember(ReferenceToArrayMember, "Floats", Real32Type),
                                                EndOfDefinition()};

TEST(MarrowRebasingMemoryTest, PlainArraysCostNothingPerElement) {
    constexpr u64 Name = 32, Bytes = 64, ByteCount = 1 << 20, FloatCount = 1 << 18;
    constexpr u64 Floats = Bytes + ByteCount;
    std::vector<u8> image(Floats + 4 * FloatCount);
    Put64(image, 0, Name);
    Put32(image, 8, s32(ByteCount));
    Put64(image, 12, Bytes);
    Put32(image, 20, s32(FloatCount));
    Put64(image, 24, Floats);
    std::memcpy(image.data() + Name, "big", 4);
    for (u64 i = Bytes; i < image.size(); ++i) {
        image[i] = u8(i * 7);
    }
    const std::vector<u8> before = image;
    const u64 address = 0x40000000;
    unsigned long long taken = 0;
    {
        allocation_counter counter;
        ASSERT_TRUE(RebasePointers(PlainArraysType, image.data(), image.size(), address, true));
        taken = allocation_counter::Bytes;
    }
    // Walking each element as an object took 87 MB here.
    EXPECT_LT(taken, 64u * 1024u);
    EXPECT_EQ(Get64(image, 0), address + Name);
    EXPECT_EQ(Get64(image, 12), address + Bytes);
    EXPECT_EQ(Get64(image, 24), address + Floats);
    EXPECT_EQ(std::memcmp(image.data() + Bytes, before.data() + Bytes, image.size() - Bytes), 0);
}

// Link { Name, Next -> Link }; root { Links -> Link[8], Bytes -> UInt8[16] }.
const data_type_definition LinkType[] = {DefineMember(StringMember, "Name"),
                                         DefineMember(ReferenceMember, "Next", LinkType), EndOfDefinition()};
const data_type_definition LinksType[] = {DefineMember(ReferenceToArrayMember, "Links", LinkType),
                                          DefineMember(ReferenceToArrayMember, "Bytes", UInt8Type),
                                          EndOfDefinition()};

// An image of nothing but pointers: each of 128K links names the shared
// name and the next link. Its bookkeeping stays within a megabyte and three
// times the image (it took twelve times the image here).
TEST(MarrowRebasingMemoryTest, BookkeepingIsBoundedByTheImage) {
    constexpr u64 Links = 32, LinkCount = 1 << 17, Name = Links + 16 * LinkCount;
    std::vector<u8> image(Name + 8, 0);
    Put32(image, 0, s32(LinkCount));
    Put64(image, 4, Links);
    for (u64 i = 0; i < LinkCount; ++i) {
        Put64(image, Links + 16 * i, Name);
        Put64(image, Links + 16 * i + 8, i + 1 < LinkCount ? Links + 16 * (i + 1) : 0);
    }
    std::memcpy(image.data() + Name, "link", 5);
    const u64 address = 0x40000000;
    u64 peak = 0;
    {
        peak_memory memory;
        ASSERT_TRUE(RebasePointers(LinksType, image.data(), image.size(), address, true));
        peak = peak_memory::Bytes();
    }
    EXPECT_LE(peak, (u64(1) << 20) + 3 * image.size());
    EXPECT_EQ(Get64(image, Links + 16 * 5 + 8), address + Links + 16 * 6);
    EXPECT_EQ(Get64(image, Links + 16 * (LinkCount - 1)), address + Name);
}

// Four thousand links that all name one pointer array of four thousand
// slots: walking it once per link would take 16 million steps for an image
// of 100 KB. The walk stops at a multiple of the image's size.
TEST(MarrowRebasingMemoryTest, AWalkLongerThanItsImageAllowsIsRefused) {
    static const data_type_definition hubType[] = {DefineMember(ArrayOfReferencesMember, "All", hubType),
                                                   EndOfDefinition()};
    static const data_type_definition rootType[] = {DefineMember(ReferenceToArrayMember, "Hubs", hubType),
                                                    EndOfDefinition()};
    constexpr u64 Count = 4000, Hubs = 16, Slots = Hubs + 12 * Count;
    std::vector<u8> image(Slots + 8 * Count, 0);
    Put32(image, 0, s32(Count));
    Put64(image, 4, Hubs);
    for (u64 i = 0; i < Count; ++i) {
        Put32(image, Hubs + 12 * i, s32(Count));
        Put64(image, Hubs + 12 * i + 4, Slots);
        Put64(image, Slots + 8 * i, Hubs + 12 * i);
    }
    const std::vector<u8> before = image;
    log_recorder log;
    EXPECT_FALSE(RebasePointers(rootType, image.data(), image.size(), 0x40000000, true));
    EXPECT_TRUE(log.Has("RebasePointers: walking the image takes more steps than its size allows")) << log.All();
    EXPECT_EQ(image, before);
}

// An array of elements of no bytes claiming more of them than the image has
// bytes is refused like any array past the image's end.
TEST(MarrowRebasingMemoryTest, MoreEmptyElementsThanImageBytesAreRefused) {
    static const data_type_definition nothingType[] = {EndOfDefinition()};
    static const data_type_definition rootType[] = {DefineMember(ReferenceToArrayMember, "Nothing", nothingType),
                                                    EndOfDefinition()};
    for (const s32 count : {16, 0x7FFFFFFF}) {
        std::vector<u8> image(32, 0);
        Put32(image, 0, count);
        Put64(image, 4, 16);
        log_recorder log;
        EXPECT_EQ(RebasePointers(rootType, image.data(), image.size(), 0x40000000, true), count == 16) << count;
        EXPECT_EQ(log.HasPart("a pointer lies outside the image"), count != 16) << count << ": " << log.All();
    }
}

// A definition stored in an image: 44 bytes, as the host lays it out.
void PutRecord(std::vector<u8>& Image, u64 At, s32 Type, u64 Reference = 0, s32 Width = 0) {
    Put32(Image, At, Type);
    Put64(Image, At + offsetof(data_type_definition, ReferenceType), Reference);
    Put32(Image, At + offsetof(data_type_definition, ArrayWidth), Width);
}

const data_type_definition VariantRootType[] = {DefineMember(VariantReferenceMember, "Extra"), EndOfDefinition()};

// Inline members whose type holds no bytes, 2^31 - 1 of them in two levels:
// no reader strides over them, and walked one by one they never end.
TEST(MarrowRebasingMemoryTest, InlineMembersOfATypeWithoutBytesAreRefused) {
    constexpr u64 Outer = 16, Middle = Outer + 3 * 44, Empty = Middle + 2 * 44, Object = Empty + 44;
    std::vector<u8> image(Object + 8, 0);
    Put64(image, 0, Outer);
    Put64(image, 8, Object);
    PutRecord(image, Outer, InlineMember, Middle, 0x7FFFFFFF);
    PutRecord(image, Outer + 44, StringMember);
    PutRecord(image, Middle, InlineMember, Empty, 0x7FFFFFFF);
    const std::vector<u8> before = image;
    log_recorder log;
    EXPECT_FALSE(RebasePointers(VariantRootType, image.data(), image.size(), 0x40000000, true));
    EXPECT_TRUE(log.Has("RebasePointers: an inline member's type holds no bytes")) << log.All();
    EXPECT_EQ(image, before);
}

// A chain of definitions each naming the next, far deeper than any walk by
// recursion could go on a loader's 256 KB stack: read with a list of its own.
TEST(MarrowRebasingMemoryTest, DefinitionChainsOfAnyDepthAreReadWithoutRecursion) {
    constexpr u64 Count = 3000, First = 16, Object = First + Count * 88;
    std::vector<u8> image(Object + 8, 0);
    Put64(image, 0, First);
    Put64(image, 8, Object);
    for (u64 i = 0; i < Count; ++i) {
        PutRecord(image, First + 88 * i, ReferenceMember, i + 1 < Count ? First + 88 * (i + 1) : 0);
    }
    bool rebased = false;
    marrow_test::RunOnStack(256 * 1024, [&] { rebased = RebasePointers(VariantRootType, image.data(), image.size(), 0x40000000, true); });
    EXPECT_TRUE(rebased);
    EXPECT_EQ(Get64(image, 0), 0x40000000u + First);
    EXPECT_EQ(Get64(image, First + 88 * (Count - 2) + offsetof(data_type_definition, ReferenceType)),
              0x40000000u + First + 88 * (Count - 1));
}

// Definitions read from the image count against its bookkeeping: 1,000
// definitions each starting one record into the last read the 4,000-record
// tail again each (3.5 million records from a 176 KB image).
TEST(MarrowRebasingMemoryTest, DefinitionsReadFromTheImageAreBoundedByIt) {
    constexpr u64 Records = 4000, First = 16, Object = First + (Records + 1) * 44;
    std::vector<u8> image(Object + 8, 0);
    Put64(image, 0, First);
    Put64(image, 8, Object);
    for (u64 i = 0; i < Records; ++i) {
        PutRecord(image, First + 44 * i, Int32Member, i < 1000 ? First + 44 * (i + 1) : 0);
    }
    const std::vector<u8> before = image;
    log_recorder log;
    EXPECT_FALSE(RebasePointers(VariantRootType, image.data(), image.size(), 0x40000000, true));
    EXPECT_TRUE(log.HasPart("more")) << log.All();
    EXPECT_EQ(image, before);
}

TEST(MarrowRebasingMemoryTest, RunningOutOfMemoryFailsWithTheImageUntouched) {
    constexpr u64 Links = 32, LinkCount = 8, Name = Links + 16 * LinkCount, Bytes = Name + 16;
    std::vector<u8> original(Bytes + 16, 0);
    Put32(original, 0, s32(LinkCount));
    Put64(original, 4, Links);
    Put32(original, 12, 16);
    Put64(original, 16, Bytes);
    for (u64 i = 0; i < LinkCount; ++i) {
        Put64(original, Links + 16 * i, Name);
        Put64(original, Links + 16 * i + 8, i + 1 < LinkCount ? Links + 16 * (i + 1) : 0);
    }
    std::memcpy(original.data() + Name, "link", 5);
    const u64 address = 0x40000000;
    long long calls = 0;
    {
        std::vector<u8> image = original;
        allocation_counter counter;
        ASSERT_EQ(MarrowRebasePointers(LinksType, image.data(), image.size(), address, 1), 1);
        calls = allocation_counter::Calls;
        EXPECT_EQ(Get64(image, Links + 8), address + Links + 16);
    }
    ASSERT_GT(calls, 0);
    for (long long refused = 0; refused < calls; ++refused) {
        std::vector<u8> image = original;
        log_recorder log;
        {
            allocation_counter counter(refused);
            EXPECT_EQ(MarrowRebasePointers(LinksType, image.data(), image.size(), address, 1), 0)
                << "allocation " << refused;
        }
        EXPECT_EQ(image, original) << "allocation " << refused;
        EXPECT_TRUE(log.Has("RebasePointers: out of memory")) << "allocation " << refused << ": " << log.All();
    }
}

}  // namespace
