/*
 * Pins down how Marrow type definitions, which are arrays of member records closed by an end
 * record, are measured, compared, iterated, byte-swapped and blanked, and how half floats convert.
 * The expected sizes assume members packed without padding and a platform with 8-byte pointers.
 * Definitions at namespace scope are constant inputs shared between tests, while shapes needed
 * once are built inside their test. Where a call is meant to refuse its input, a log_recorder made
 * beforehand lets the test check the message as well as the result. The iterator tests lay out raw
 * byte buffers by hand and walk from an object to its members, arrays and elements.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "tests/animation_format/MarrowTestSupport.h"

using namespace marrow;
using marrow_test::log_recorder;

namespace {

// A definition has no stored length, so the end record alone marks where a walk stops; here that
// is the first record.
const data_type_definition EmptyTestType[] = {EndOfDefinition()};
// Two 4-byte floats, so one point takes 8 bytes; the sizes and offsets in the tests below count on
// that.
const data_type_definition PointType[] = {DefineMember(Real32Member, "X"), DefineMember(Real32Member, "Y"),
                                          EndOfDefinition()};

}  // namespace

// The sizes are sums of packed parts. An array reference is a 4-byte count plus a pointer, 4 + 8 =
// 12 in the 64-bit column, and a variant array is two pointers and a count, 8 + 4 + 8 = 20.
// Members without pointers have the same size in both columns, and an EmptyReferenceMember still
// takes up a pointer slot.
TEST(MarrowDataTypeTest, UnitSizesPerPointerSize) {
    struct size_case {
        member_type Type;
        s32 Size32, Size64;
    };
    const size_case cases[] = {
        {ReferenceMember, 4, 8},         {ReferenceToArrayMember, 8, 12}, {ArrayOfReferencesMember, 8, 12},
        {VariantReferenceMember, 8, 16}, {ReferenceToVariantArrayMember, 12, 20},
        {StringMember, 4, 8},            {TransformMember, 68, 68},       {Real32Member, 4, 4},
        {Int8Member, 1, 1},              {Int16Member, 2, 2},             {Real16Member, 2, 2},
        {UInt32Member, 4, 4},            {EmptyReferenceMember, 4, 8},    {RemovedMember, 0, 0},
    };
    for (const size_case& c : cases) {
        EXPECT_EQ(c.Size32, GetMemberUnitSizePlatform(c.Type, 32)) << GetMemberTypeName(c.Type);
        EXPECT_EQ(c.Size64, GetMemberUnitSizePlatform(c.Type, 64)) << GetMemberTypeName(c.Type);
        // A pointer size other than 32 or 64 yields 0 even for members whose size does not depend
        // on pointers, such as Int8Member.
        EXPECT_EQ(0, GetMemberUnitSizePlatform(c.Type, 16));
        // This platform uses the 64-bit column.
        EXPECT_EQ(c.Size64, GetMemberUnitSize(DefineMember(c.Type, "m")));
    }
    // The recorder is made after the loop so that the single entry expected belongs to the
    // InlineMember call. An inline member is as large as the type it names, which a bare member
    // type cannot tell.
    log_recorder log;
    EXPECT_EQ(0, GetMemberUnitSizePlatform(InlineMember, 32));
    EXPECT_EQ(1u, log.Entries.size());
}

TEST(MarrowDataTypeTest, ObjectAndTypeSizesInEitherLayout) {
    // One member of each kind that matters to a sum: a plain pointer, a count with a pointer, an
    // inline type repeated twice, and a scalar repeated three times.
    const data_type_definition mixed[] = {
        DefineMember(StringMember, "Name"), DefineMember(ReferenceToArrayMember, "Points", PointType),
        DefineMember(InlineMember, "Corners", PointType, 2), DefineMember(Int16Member, "Id", nullptr, 3),
        EndOfDefinition()};
    // Corners is stored in place as 2 points of 8 bytes and Id as 3 values of 2 bytes, giving 42
    // bytes in total. With 4-byte pointers only Name and Points shrink, giving 34.
    EXPECT_EQ(8 + 12 + 16 + 6, GetTotalObjectSize(mixed));
    EXPECT_EQ(4 + 8 + 16 + 6, GetTotalObjectSizePlatform(mixed, 32));
    // This measures the definition itself and not an object of it: four members and the end
    // record, at 44 bytes a record.
    EXPECT_EQ(5 * 44, GetTotalTypeSize(mixed));
    // Only the end record: nothing to store, one record, no pointers, no members.
    EXPECT_EQ(0, GetTotalObjectSize(EmptyTestType));
    EXPECT_EQ(44, GetTotalTypeSize(EmptyTestType));
    EXPECT_EQ(0, GetTotalTypeSize(nullptr));
    EXPECT_FALSE(TypeHasPointers(EmptyTestType));
    member_iterator it;
    u8 storage[4];
    // An iterator over an empty definition starts out invalid, so a loop that tests validity first
    // runs zero times.
    IterateOverMembers(EmptyTestType, storage, &it);
    EXPECT_FALSE(MemberIteratorIsValid(it));
}

TEST(MarrowDataTypeTest, ArrayWidthOfPointerMembersIsAlwaysOne) {
    // A scalar's width multiplies its size: 16 floats of 4 bytes make 64.
    EXPECT_EQ(64, GetMemberTypeSize(DefineMember(Real32Member, "M", nullptr, 16)));
    EXPECT_EQ(16, GetMemberArrayWidth(DefineMember(Real32Member, "M", nullptr, 16)));
    log_recorder log;
    // A width on a pointer member is logged and taken as 1, so the string below stays one 8-byte
    // slot and does not become 24 bytes.
    EXPECT_EQ(1, GetMemberArrayWidth(DefineMember(StringMember, "S", nullptr, 3)));
    EXPECT_TRUE(log.Has("Member.ArrayWidth == 0 was not true"));
    EXPECT_EQ(8, GetMemberTypeSize(DefineMember(StringMember, "S", nullptr, 3)));
}

// Sizes beyond an s32 are summed in 64 bits; the s32 forms log them and give 0,
// and no deformer strides by them.
TEST(MarrowDataTypeTest, SizesBeyondAnInt32AreRefusedNotWrapped) {
    // Pad alone is 4 * 2^30 = 2^32 bytes. A sum kept in 32 bits would wrap to 12, exactly the size
    // of plain, so a wrapped result would look like a valid small object.
    const data_type_definition wide[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                         DefineMember(Real32Member, "Pad", nullptr, 1 << 30), EndOfDefinition()};
    // A single Rows member is already (2^31 - 1) * (2^32 + 12) bytes, which is more than an s64
    // holds, so this definition reaches the limit of the 64-bit sum too.
    const data_type_definition nested[] = {DefineMember(InlineMember, "Rows", wide, 0x7FFFFFFF),
                                           DefineMember(InlineMember, "More", wide, 0x7FFFFFFF), EndOfDefinition()};
    const data_type_definition plain[] = {DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};
    log_recorder log;
    EXPECT_EQ(0, GetMemberTypeSize(wide[1]));
    EXPECT_EQ(0, GetTotalObjectSize(wide));
    EXPECT_EQ(12 + (s64(4) << 30), GetTotalObjectSizeWide(wide));
    // The wide sum stops at 2^62 and does not overflow, so a huge size stays positive and still
    // compares as too large.
    EXPECT_EQ(s64(1) << 62, GetTotalObjectSizeWide(nested));
    EXPECT_TRUE(log.HasPart("out of range for int32"));
    // The oversized definition is tried once as the destination and once as the source argument
    // position, since either one would supply a stride.
    EXPECT_EQ(nullptr, MarrowNewMeshDeformer(plain, wide, MarrowDeformPosition, 0));
    EXPECT_EQ(nullptr, MarrowNewMeshDeformer(wide, plain, MarrowDeformPosition, 0));
    // The same call with a 12-byte type on both sides succeeds, which shows that the refusals
    // above come from the size and not from the other arguments.
    marrow_mesh_deformer* fits = MarrowNewMeshDeformer(plain, plain, MarrowDeformPosition, 0);
    EXPECT_NE(nullptr, fits);
    MarrowFreeMeshDeformer(fits);
}

TEST(MarrowDataTypeTest, InlineMemberWithoutTypeHasSizeZeroAndLogs) {
    log_recorder log;
    // Without a ReferenceType there is nothing to measure, so the size is 0 and the log carries
    // the reason.
    EXPECT_EQ(0, GetMemberUnitSize(DefineMember(InlineMember, "I")));
    EXPECT_TRUE(log.Has("Member.ReferenceType is not allowed to be NULL"));
}

TEST(MarrowDataTypeTest, PointersAndMarshallingClasses) {
    // A reference counts as a pointer only when it names a type. A string needs no type to count,
    // and an EmptyReferenceMember does not count even with one, although it takes up a slot.
    EXPECT_FALSE(MemberHasPointers(DefineMember(ReferenceMember, "R")));
    EXPECT_TRUE(MemberHasPointers(DefineMember(ReferenceMember, "R", PointType)));
    EXPECT_TRUE(MemberHasPointers(DefineMember(StringMember, "S")));
    EXPECT_FALSE(MemberHasPointers(DefineMember(EmptyReferenceMember, "E", PointType)));
    EXPECT_EQ(4u, GetObjectMarshalling(PointType));
    // The marshalling value is a set of bits gathered over the members, looking through inline
    // types: PointType contributes 4 and the byte contributes 1, so the result is 5. It is mixed
    // when more than one bit is set, which is why 4 and 0 are not.
    const data_type_definition mixed[] = {DefineMember(InlineMember, "P", PointType),
                                          DefineMember(UInt8Member, "B"), EndOfDefinition()};
    EXPECT_EQ(5u, GetObjectMarshalling(mixed));
    EXPECT_TRUE(IsMixedMarshalling(5));
    EXPECT_FALSE(IsMixedMarshalling(4));
    EXPECT_FALSE(IsMixedMarshalling(0));
    EXPECT_EQ(0u, GetObjectMarshalling(nullptr));
    EXPECT_STREQ("__REMOVED", GetMemberTypeName(RemovedMember));
    EXPECT_STREQ("void **", GetMemberCTypeName(ArrayOfReferencesMember));
}

namespace {
// Each definition names the other, so both are declared before either is defined; extern lets a
// constant array be declared without its contents.
extern const data_type_definition CycleA[];
extern const data_type_definition CycleB[];
const data_type_definition CycleA[] = {DefineMember(ReferenceMember, "Next", CycleB), EndOfDefinition()};
const data_type_definition CycleB[] = {DefineMember(ReferenceMember, "Next", CycleA), EndOfDefinition()};
// The same two-record ring as CycleA and CycleB but with lower-case names, so a comparison that
// looks at names must differ from one that does not.
extern const data_type_definition OtherA[];
extern const data_type_definition OtherB[];
const data_type_definition OtherA[] = {DefineMember(ReferenceMember, "next", OtherB), EndOfDefinition()};
const data_type_definition OtherB[] = {DefineMember(ReferenceMember, "next", OtherA), EndOfDefinition()};
}  // namespace

TEST(MarrowDataTypeTest, EqualityHandlesCyclesNamesAndLength) {
    // Following Next from this pair leads back to the same pair, so the walk ends only because a
    // pair already met is not entered again.
    EXPECT_TRUE(DataTypesAreEqual(CycleA, OtherA));
    EXPECT_FALSE(DataTypesAreEqualWithNames(CycleA, OtherA)) << "names differ only in case";
    EXPECT_TRUE(DataTypesAreEqualWithNames(CycleA, CycleA));
    EXPECT_TRUE(DataTypesAreEqual(nullptr, nullptr));
    EXPECT_FALSE(DataTypesAreEqual(PointType, nullptr));
    // The excluded type is not the root of B but is reached through its Next, so the search has to
    // follow references.
    EXPECT_FALSE(DataTypesAreEqualAndBDoesntInclude(CycleA, OtherA, OtherB));
    // The callback follows the strcmp convention, where 0 means equal, so names that differ only
    // in case are accepted here.
    EXPECT_TRUE(DataTypesAreEqualWithNameCallback(
        CycleA, OtherA, [](const char* A, const char* B) -> s32 { return strcasecmp(A, B); }));

    const data_type_definition longer[] = {DefineMember(Real32Member, "X"), DefineMember(Real32Member, "Y"),
                                           DefineMember(Int32Member, "Extra"), EndOfDefinition()};
    EXPECT_FALSE(DataTypesAreEqual(longer, PointType));
    // The result points at the record of the longer type where the prefix ran out, here Extra at
    // index 2. With the arguments swapped the first type ends too early and the result is null.
    EXPECT_EQ(&longer[2], DataTypeBeginsWith(longer, PointType));
    EXPECT_EQ(nullptr, DataTypeBeginsWith(PointType, longer));
    // Name and member type agree with the first record of longer; only the array width differs, 2
    // against 1, and that is enough to break the prefix.
    const data_type_definition wider[] = {DefineMember(Real32Member, "X", nullptr, 2), EndOfDefinition()};
    EXPECT_EQ(nullptr, DataTypeBeginsWith(longer, wider));

    // A removed member is not compared past its type and width, and warns.
    const data_type_definition removedA[] = {DefineMember(RemovedMember, "Old", PointType), EndOfDefinition()};
    const data_type_definition removedB[] = {DefineMember(RemovedMember, "Old", CycleA), EndOfDefinition()};
    // The warning is counted per comparison: one after the equality call and two after the prefix
    // call, although both sides hold a removed member.
    log_recorder log;
    EXPECT_TRUE(DataTypesAreEqualWithNames(removedA, removedB));
    EXPECT_EQ(1, log.Count("Switchable types no longer supported in Marrow 2.7+")) << log.All();
    // The whole of removedA was matched, so the result is its end record, not null.
    EXPECT_EQ(&removedA[1], DataTypeBeginsWith(removedA, removedB));
    EXPECT_EQ(2, log.Count("Switchable types no longer supported in Marrow 2.7+")) << log.All();
}

namespace {

// Definitions built at run time: Levels definitions, each with Fan members
// naming the next one (the last names Tail), then an Int32 "Value".
struct definition_chain {
    // Levels lie one after another, Fan + 2 records each: with Fan 3, level 1 starts at record 5.
    // Records gets its full size here and must not grow later, because the definitions hold
    // pointers into it. For the same reason a copy of this struct would still link into the
    // original.
    definition_chain(s32 Levels, s32 Fan, const data_type_definition* Tail = nullptr)
        : Records(std::size_t(Levels) * std::size_t(Fan + 2)) {
        for (s32 level = Levels - 1; level >= 0; --level) {
            data_type_definition* at = &Records[std::size_t(level) * std::size_t(Fan + 2)];
            // The next level's address is known before that level is filled, since the storage
            // already exists. The last level names Tail, and a null Tail leaves its references
            // without a type.
            const data_type_definition* next = level + 1 < Levels ? at + Fan + 2 : Tail;
            for (s32 i = 0; i < Fan; ++i) {
                // The first link is a plain reference and the others are array references, so a
                // Fan above 1 sends the comparison through both kinds.
                at[i] = DefineMember(i == 0 ? ReferenceMember : ReferenceToArrayMember, "Next", next);
            }
            at[Fan] = DefineMember(Int32Member, "Value");
            at[Fan + 1] = EndOfDefinition();
        }
    }
    // Valid only while the chain is alive, since it points into Records.
    const data_type_definition* Root() const { return Records.data(); }
    std::vector<data_type_definition> Records;
};

// EndA and EndB differ only in the case of one name, so as tails they make two chains equal or
// unequal depending on whether names are compared.
const data_type_definition EndA[] = {DefineMember(Int32Member, "Value"), EndOfDefinition()};
const data_type_definition EndB[] = {DefineMember(Int32Member, "value"), EndOfDefinition()};
extern const data_type_definition Ring3A[];
extern const data_type_definition Ring3B[];
extern const data_type_definition Ring3C[];
// A ring of three records identical to those of CycleA and CycleB, to be compared with a ring of
// another length.
const data_type_definition Ring3A[] = {DefineMember(ReferenceMember, "Next", Ring3B), EndOfDefinition()};
const data_type_definition Ring3B[] = {DefineMember(ReferenceMember, "Next", Ring3C), EndOfDefinition()};
const data_type_definition Ring3C[] = {DefineMember(ReferenceMember, "Next", Ring3A), EndOfDefinition()};
// Two members reaching the same pair, and a third reaching one that differs.
const data_type_definition TwiceSameA[] = {DefineMember(ReferenceMember, "P", CycleA),
                                           DefineMember(ReferenceMember, "Q", CycleA),
                                           DefineMember(ReferenceMember, "R", PointType), EndOfDefinition()};
// P and Q name CycleB where TwiceSameA names CycleA, which are equal rings, so R is the one real
// difference: one integer against two floats.
const data_type_definition TwiceSameB[] = {DefineMember(ReferenceMember, "P", CycleB),
                                           DefineMember(ReferenceMember, "Q", CycleB),
                                           DefineMember(ReferenceMember, "R", EndA), EndOfDefinition()};
// Holds the same records as TwiceSameA at another address, so the two roots are distinct while
// each member names the identical type on both sides.
const data_type_definition TwiceSameC[] = {DefineMember(ReferenceMember, "P", CycleA),
                                           DefineMember(ReferenceMember, "Q", CycleA),
                                           DefineMember(ReferenceMember, "R", PointType), EndOfDefinition()};

}  // namespace

// Definitions nesting as deep as a file makes them are compared within a
// loader's 256 KB stack, and a web of definitions reaching the same pairs by
// many paths costs its pairs, not its paths.
TEST(MarrowDataTypeTest, DeepAndBranchingDefinitionsCompareWithinALoadersStack) {
    // With 5000 levels a 256 KB stack leaves about 52 bytes a level, too little for a nested call
    // per level. With Fan 3 and 64 levels there are 3^64 paths but only 64 pairs of levels plus
    // the tails, so a walk that repeated pairs would not finish.
    struct chain_case {
        s32 Levels, Fan;
        const data_type_definition* TailA;
        const data_type_definition* TailB;
        bool WithNames;
    };
    // The tails carry the only difference, so an unequal result is reached only after following
    // the chain to its end. One case sets a type against a null tail.
    const chain_case cases[] = {
        {5000, 1, EndA, EndA, true},   {5000, 1, EndA, EndB, true},  {5000, 1, EndA, EndB, false},
        {5000, 1, EndA, nullptr, false}, {64, 3, EndA, EndA, true}, {64, 3, EndA, PointType, false},
    };
    for (const chain_case& c : cases) {
        const definition_chain a(c.Levels, c.Fan, c.TailA);
        const definition_chain b(c.Levels, c.Fan, c.TailB);
        // Chains of the same shape are equal when they share a tail, and also when the tails are
        // EndA and EndB and names are ignored.
        const bool expected = c.TailA == c.TailB || (!c.WithNames && c.TailB == EndB);
        // Starts as the wrong answer, so the test fails if the lambda never stores a result.
        bool equal = !expected;
        marrow_test::RunOnStack(256 * 1024, [&] {
            equal = c.WithNames ? DataTypesAreEqualWithNames(a.Root(), b.Root())
                                : DataTypesAreEqual(a.Root(), b.Root());
        });
        EXPECT_EQ(expected, equal) << c.Levels << " levels of " << c.Fan;
    }
}

TEST(MarrowDataTypeTest, EqualityTakesEachPairOnceAndStillSeesEveryPair) {
    // Rings of 2 and 3 first return to the starting pair after 6 steps, so the walk meets 6
    // different pairs before it can stop.
    EXPECT_TRUE(DataTypesAreEqualWithNames(CycleA, Ring3A)) << "rings of equal records are equal";
    EXPECT_TRUE(DataTypesAreEqualWithNames(Ring3B, CycleB));
    // Q repeats the pair already met through P. Skipping it must not end the walk, because the
    // difference lies in R, which comes after it.
    EXPECT_FALSE(DataTypesAreEqualWithNames(TwiceSameA, TwiceSameB)) << "a pair reached after a repeated one";
    EXPECT_FALSE(DataTypesAreEqualWithNames(TwiceSameB, TwiceSameA));
    EXPECT_TRUE(DataTypesAreEqualWithNames(TwiceSameA, TwiceSameA));
    EXPECT_FALSE(DataTypesAreEqualAndBDoesntInclude(TwiceSameA, TwiceSameC, PointType))
        << "the excluded type is refused even where both sides share it";
    // EndA is not reachable from TwiceSameC, so the exclusion has no effect and plain equality
    // decides.
    EXPECT_TRUE(DataTypesAreEqualAndBDoesntInclude(TwiceSameA, TwiceSameC, EndA));
}

// A walk the runtime's allocator cannot hold answers "unequal" and says why.
TEST(MarrowDataTypeTest, AComparisonWithoutRoomIsUnequal) {
    // Two hundred levels and the shared tail make 201 pairs, enough to force the list of compared
    // pairs to grow.
    const definition_chain a(200, 1, EndA);
    const definition_chain b(200, 1, EndA);
    log_recorder log;
    {
        marrow_test::refused_allocation_size refuse(64 * 16);  // the first growth of the compared pairs
        EXPECT_FALSE(DataTypesAreEqual(a.Root(), b.Root()));
    }
    EXPECT_TRUE(log.HasPart("no room")) << log.All();
    // With the refusal out of scope the same chains compare equal, so the false above came from
    // the missing room and not from the definitions.
    EXPECT_TRUE(DataTypesAreEqual(a.Root(), b.Root()));
}

TEST(MarrowDataTypeTest, ReverseTypeArrayRecursesIntoInlineMembersPerObject) {
    // Inner is 4 bytes: a 2-byte value that gets swapped and two single bytes that must keep their
    // order.
    const data_type_definition inner[] = {DefineMember(UInt16Member, "U"), DefineMember(UInt8Member, "B", nullptr, 2),
                                          EndOfDefinition()};
    const data_type_definition outer[] = {DefineMember(InlineMember, "I", inner, 2), DefineMember(Int32Member, "W"),
                                          EndOfDefinition()};
    ASSERT_EQ(12, GetTotalObjectSize(outer));
    // Two objects of 2 * 4 + 4 = 12 bytes. In the first, 1 2 becomes 2 1, 3 4 stays, 5 6 becomes 6
    // 5, 7 8 stays, and the integer 9 10 11 12 becomes 12 11 10 9; the second repeats the pattern
    // from byte 12.
    u8 data[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    ReverseTypeArray(outer, 2, data);
    const u8 expected[24] = {2, 1, 3, 4, 6, 5, 7, 8, 12, 11, 10, 9, 14, 13, 15, 16, 18, 17, 19, 20, 24, 23, 22, 21};
    EXPECT_EQ(0, std::memcmp(expected, data, sizeof data));
}

TEST(MarrowDataTypeTest, EmptyObjectsGetIdentityTransformsAndZeros) {
    const data_type_definition type[] = {DefineMember(Int32Member, "A"), DefineMember(TransformMember, "T", nullptr, 2),
                                         DefineMember(InlineMember, "P", PointType), EndOfDefinition()};
    // The storage is filled with 0xCD so that a byte left unwritten cannot pass for a zero. The
    // returned size is 4 + 2 * 68 + 8 = 148.
    std::vector<u8> storage(4 + 136 + 8, 0xCD);
    EXPECT_EQ(148, MakeEmptyDataTypeObject(type, storage.data()));
    transform second;
    // Reads the second transform, at offset 72, because a fill that handled only the first one
    // would otherwise go unnoticed.
    std::memcpy(&second, storage.data() + 4 + 68, sizeof second);
    EXPECT_EQ(1.0f, second.Orientation[3]) << "every transform of an array is the identity";
    EXPECT_EQ(1.0f, second.ScaleShear[2][2]);
    EXPECT_EQ(0u, second.Flags);
    f32 y;
    std::memcpy(&y, storage.data() + 4 + 136 + 4, 4);
    EXPECT_EQ(0.0f, y);
}

TEST(MarrowDataTypeTest, HalfPrecisionConversions) {
    // Exact values first: 0x3C00 is 1, 0x0001 is the smallest subnormal 2^-24, and an exponent of
    // all ones means infinity with a zero mantissa and NaN otherwise.
    EXPECT_EQ(1.0f, Real16ToReal32(0x3C00));
    EXPECT_EQ(-2.0f, Real16ToReal32(0xC000));
    EXPECT_EQ(std::ldexp(1.0f, -24), Real16ToReal32(0x0001));
    EXPECT_TRUE(std::isinf(Real16ToReal32(0x7C00)));
    EXPECT_TRUE(std::isnan(Real16ToReal32(0x7E00)));
    // 65520 lies halfway between 65504, the largest finite half, and 65536, which has no finite
    // half, so rounding up yields infinity.
    EXPECT_EQ(0x7C00, Real32ToReal16(65520.0f)) << "rounding carries into infinity";
    EXPECT_EQ(0x7BFF, Real32ToReal16(65504.0f));
    // An exact tie goes away from zero; rounding to even would give 0 here. One power of two lower
    // the value is under the tie and becomes zero, but it keeps its sign and gives 0x8000.
    EXPECT_EQ(0x0001, Real32ToReal16(std::ldexp(1.0f, -25))) << "half of the smallest subnormal rounds away";
    EXPECT_EQ(0x8000, Real32ToReal16(-std::ldexp(1.0f, -26)));
    EXPECT_EQ(0x3C00, Real32ToReal16(1.0f));
    EXPECT_EQ(0x3555, Real32ToReal16(1.0f / 3.0f));
    EXPECT_EQ(0x7C00, Real32ToReal16(1e10f));
    // The single mantissa bit set here is among those dropped when 23 bits are cut to 10. Without
    // special handling the result would be 0x7C00, which is infinity.
    u16 nan = Real32ToReal16(std::bit_cast<f32>(0x7F800001u));
    EXPECT_EQ(0x7C01, nan) << "a NaN keeps at least one mantissa bit";
    // Covers the non-negative finite halves, zero and the subnormals included, and stops just
    // before infinity. Each one must survive the trip through a 32-bit float unchanged.
    for (u32 half = 0; half < 0x7C00; ++half) {
        ASSERT_EQ(half, Real32ToReal16(Real16ToReal32(u16(half)))) << half;
    }
}

TEST(MarrowDataTypeTest, IteratorPresentsArrayMembersAndTheirElements) {
    const data_type_definition type[] = {DefineMember(ReferenceToArrayMember, "Bones", PointType), EndOfDefinition()};
    f32 points[4] = {1, 2, 3, 4};
    // The count takes 4 bytes and the pointer follows at once, so in this 8-aligned buffer the
    // slot at offset 4 is never aligned for a pointer. That is why it is filled through
    // WritePointerSlot and not by a plain store.
    alignas(8) u8 object[12];
    s32 count = 2;
    std::memcpy(object, &count, 4);
    WritePointerSlot(object + 4, points);
    member_iterator it;
    IterateOverMembers(type, object, &it);
    ASSERT_TRUE(MemberIteratorIsValid(it));
    EXPECT_EQ(ReferenceToArrayMember, it.MemberType);
    // CountPointer and ArrayPointer address the fields inside the object, not the points they lead
    // to.
    EXPECT_EQ(static_cast<void*>(object), static_cast<void*>(it.CountPointer));
    EXPECT_EQ(static_cast<void*>(object + 4), static_cast<void*>(it.ArrayPointer));
    member_iterator elements;
    IterateOverSubArray(it, &elements);
    EXPECT_EQ(InlineArrayIterator, elements.IteratorType);
    std::vector<f32> seen;
    // Two levels are walked: the outer iterator steps over whole 8-byte points and the inner one
    // over the X and Y of one point, giving 2 * 2 = 4 values in storage order.
    for (; MemberIteratorIsValid(elements); AdvanceMemberIterator(&elements)) {
        member_iterator members;
        IterateOverElement(elements, &members);
        for (; MemberIteratorIsValid(members); AdvanceMemberIterator(&members)) {
            f32 value;
            std::memcpy(&value, members.Object, 4);
            seen.push_back(value);
        }
    }
    EXPECT_EQ((std::vector<f32>{1, 2, 3, 4}), seen);
    AdvanceMemberIterator(&it);
    EXPECT_FALSE(MemberIteratorIsValid(it));

    log_recorder log;
    member_iterator wrong;
    // This call expects an iterator over members, but elements walks an inline array, whose type
    // is number 2. It is refused with a log entry and the output is left invalid.
    IterateOverSubMembers(elements, &wrong);
    EXPECT_FALSE(MemberIteratorIsValid(wrong));
    EXPECT_TRUE(log.Has("Illegal iterator type (2) in IterateOverSubMembers"));
}

// An array's element whose first member is itself an array: the sub-array of
// an inline array's element is that member's array; a pointer array's slot
// has none.
TEST(MarrowDataTypeTest, SubArrayOfAnInlineArrayElementIsItsFirstMembersArray) {
    const data_type_definition holder[] = {DefineMember(ReferenceToArrayMember, "Points", PointType),
                                           DefineMember(Int32Member, "Tag"), EndOfDefinition()};
    // Count, packed pointer, then Tag: 4 + 8 + 4 = 16 bytes with 8-byte pointers. The stride must
    // match the size computed from the definition, or the second holder would be read from the
    // wrong place.
    constexpr s32 HolderSize = 4 + s32(sizeof(void*)) + 4;
    f32 first[2] = {1, 2};
    f32 second[4] = {3, 4, 5, 6};
    alignas(8) u8 holders[2 * HolderSize] = {};
    // The holders get different counts, so a walk that reused the first holder's count or array
    // for the second would be noticed.
    const s32 counts[2] = {1, 2};
    f32* arrays[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(holders + i * HolderSize, &counts[i], 4);
        WritePointerSlot(holders + i * HolderSize + 4, arrays[i]);
    }
    member_iterator elements;
    IterateOverArray(InlineArrayIterator, holder, 2, holders, &elements);
    std::vector<std::vector<f32>> seen;
    for (; MemberIteratorIsValid(elements); AdvanceMemberIterator(&elements)) {
        member_iterator points;
        IterateOverSubArray(elements, &points);
        EXPECT_EQ(InlineArrayIterator, points.IteratorType);
        // One list per holder keeps the boundaries visible: {1, 2} and {3, 4, 5, 6} could
        // otherwise be split anywhere.
        seen.emplace_back();
        for (; MemberIteratorIsValid(points); AdvanceMemberIterator(&points)) {
            f32 xy[2];
            std::memcpy(xy, points.Object, 8);
            seen.back().insert(seen.back().end(), xy, xy + 2);
        }
    }
    EXPECT_EQ((std::vector<std::vector<f32>>{{1, 2}, {3, 4, 5, 6}}), seen);

    // The same holder reached through an array of pointers. The iterator is then of type 0,
    // standing on a pointer slot and not on the object, so no sub-array is given.
    void* slots[1] = {holders};
    member_iterator references;
    IterateOverArray(ReferenceArrayIterator, holder, 1, slots, &references);
    ASSERT_TRUE(MemberIteratorIsValid(references));
    log_recorder log;
    member_iterator none;
    IterateOverSubArray(references, &none);
    EXPECT_FALSE(MemberIteratorIsValid(none));
    EXPECT_TRUE(log.Has("Illegal iterator type (0) in IterateOverSubMembers"));
}

TEST(MarrowDataTypeTest, IteratorFollowsReferencesVariantsAndInlineArrays) {
    const data_type_definition type[] = {DefineMember(ReferenceMember, "R", PointType),
                                         DefineMember(VariantReferenceMember, "V"),
                                         DefineMember(InlineMember, "I", PointType, 2), EndOfDefinition()};
    f32 target[2] = {5, 6};
    // R lies at 0, the variant's type at 8 and its object at 16, and the two inline points fill
    // the last 16 bytes from 24.
    alignas(8) u8 object[8 + 16 + 16] = {};
    WritePointerSlot(object, target);
    // A variant carries its own type, so the slot before the object pointer holds the definition
    // to read it with.
    WritePointerSlot(object + 8, PointType);
    WritePointerSlot(object + 16, target);
    member_iterator it;
    IterateOverMembers(type, object, &it);
    int visited = 0;
    for (; MemberIteratorIsValid(it); AdvanceMemberIterator(&it), ++visited) {
        member_iterator sub;
        IterateOverSubMembers(it, &sub);
        ASSERT_TRUE(MemberIteratorIsValid(sub)) << visited;
        // The reference and the variant both lead to target itself. The inline member leads to an
        // iterator over its 2 elements, stored within the object.
        if (visited < 2) {
            EXPECT_EQ(static_cast<void*>(target), sub.Object);
        } else {
            EXPECT_EQ(InlineArrayIterator, sub.IteratorType);
            EXPECT_EQ(2, sub.Count);
        }
    }
    // Guards against a loop that ends early, since the checks inside it would then simply not run.
    EXPECT_EQ(3, visited);
}
