// Tree conversion by member names and raw-image rebasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MarrowTestSupport.h"
#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTreeCheck.h"
#include "animation_format/MarrowTreeConversion.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "animation_format/writer/MarrowTreeDumper.h"
#include "base/memory/MemoryAllocation.h"
#include "platform/marrow/MarrowAllocator.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

using namespace marrow;
using marrow_test::log_recorder;

struct block_deleter {
    // A converted tree is a single block, so one call frees it. Arrays or objects it shares with
    // its source are not part of that block and stay with their owner.
    void operator()(void* Block) const { MarrowDeallocate(Block); }
};
using converted_tree = std::unique_ptr<void, block_deleter>;

// One value member of each kind on both sides, matched by name.
TEST(MarrowTreeConversionTest, ValuesConvertBetweenMemberTypes) {
    // The two definitions list their members in different orders, and "level" differs from "Level"
    // in case, so a conversion that went by position or by exact spelling would fill the wrong
    // members or none.
    const data_type_definition source[] = {
        DefineMember(Int16Member, "Speed"),      DefineMember(Real32Member, "level"),
        DefineMember(Int8Member, "Offset"),      DefineMember(UInt32Member, "Big"),
        DefineMember(Int32Member, "Label"),      DefineMember(Real32Member, "Rounded"),
        DefineMember(UInt16Member, "Half"),      EndOfDefinition()};
    const data_type_definition dest[] = {
        DefineMember(Real32Member, "Big"),       DefineMember(NormalUInt8Member, "Level"),
        DefineMember(Real32Member, "Offset"),    DefineMember(StringMember, "Label"),
        DefineMember(Real32Member, "Speed"),     DefineMember(Int32Member, "Rounded"),
        DefineMember(Real16Member, "Half"),      DefineMember(Int32Member, "Missing"),
        EndOfDefinition()};
    tree_builder builder;
    void* object = builder.New(source);
    tree_builder::Set<s16>(source, object, "Speed", -300);
    tree_builder::Set<f32>(source, object, "level", 0.75f);
    tree_builder::Set<s8>(source, object, "Offset", -5);
    // The value is above the s32 range: read as signed it would be -1294967296, so the 3.0e9
    // expected below shows that the source's unsigned type is respected.
    tree_builder::Set<u32>(source, object, "Big", 3000000000u);
    tree_builder::Set<s32>(source, object, "Label", 42);
    tree_builder::Set<f32>(source, object, "Rounded", 2.5f);
    tree_builder::Set<u16>(source, object, "Half", 2);

    const s32 size = GetConvertedTreeSize(source, object, dest);
    // The object, then the text "42" rounded up to 4 bytes.
    EXPECT_EQ(size, GetTotalObjectSize(dest) + 4);
    converted_tree tree(ConvertTree(source, object, dest));
    ASSERT_NE(tree, nullptr);
    u8* out = static_cast<u8*>(tree.get());
    // Gives the address of a member in the converted object by its name in dest, so the checks do
    // not depend on offsets counted by hand.
    auto member = [&](const char* Name) { return tree_builder::Member(dest, out, Name); };
    f32 real;
    std::memcpy(&real, member("Big"), 4);
    EXPECT_FLOAT_EQ(real, 3.0e9f);
    // A normalized byte spreads 0 to 1 over 0 to 255: 0.75 * 255 = 191.25, which is stored as 191.
    EXPECT_EQ(*member("Level"), 191);
    std::memcpy(&real, member("Offset"), 4);
    EXPECT_EQ(real, -5.0f);
    std::memcpy(&real, member("Speed"), 4);
    EXPECT_EQ(real, -300.0f);
    const char* label = static_cast<const char*>(ReadPointerSlot(member("Label")));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label, "42");
    // The number's text has no counterpart in the source, so it is made inside the converted
    // block, directly behind the root object. This is the extra 4 bytes in the size above: '4',
    // '2' and the terminator, rounded up.
    EXPECT_EQ(reinterpret_cast<const u8*>(label), out + GetTotalObjectSize(dest));
    s32 integer;
    std::memcpy(&integer, member("Rounded"), 4);
    // A half goes up to 3 here. Rounding to the nearest even number, or cutting the fraction off,
    // would give 2.
    EXPECT_EQ(integer, 3);
    u16 half;
    std::memcpy(&half, member("Half"), 2);
    EXPECT_EQ(half, Real32ToReal16(2.0f));
    std::memcpy(&integer, member("Missing"), 4);
    // No source member has this name, so the destination must be zeroed and not left with whatever
    // the allocated block held.
    EXPECT_EQ(integer, 0);
}

// Single objects in existing storage: a conversion empties the destination's
// members first, a merge keeps what the source does not reach (a member the
// source lacks, array units past the source's width).
TEST(MarrowTreeConversionTest, MergingASingleObjectKeepsTheDestinationsOtherValues) {
    const data_type_definition source[] = {DefineMember(Int16Member, "Speed"), DefineMember(Real32Member, "Level"),
                                           EndOfDefinition()};
    const data_type_definition dest[] = {DefineMember(Real32Member, "Speed"), DefineMember(Int32Member, "Kept"),
                                         DefineMember(Real32Member, "Level", nullptr, 2), EndOfDefinition()};
    tree_builder builder;
    void* object = builder.New(source);
    tree_builder::Set<s16>(source, object, "Speed", -300);
    tree_builder::Set<f32>(source, object, "Level", 0.5f);
    // The expected values for the two ways of writing into the same prepared target. Speed and the
    // first Level unit come from the source either way; Kept and the second Level unit are 0 after
    // a conversion and keep their 77 and 9 after a merge.
    struct row {
        bool Merge;
        s32 Kept;
        f32 SecondLevel;
    } rows[] = {{false, 0, 0.0f}, {true, 77, 9.0f}};
    for (const row& r : rows) {
        // A fresh target for each row, filled with values that differ from the source's, so that a
        // member left alone can be told from one that was written or cleared.
        void* target = builder.New(dest);
        tree_builder::Set<f32>(dest, target, "Speed", 1.0f);
        tree_builder::Set<s32>(dest, target, "Kept", 77);
        tree_builder::Set<f32>(dest, target, "Level", 3.0f, 0);
        tree_builder::Set<f32>(dest, target, "Level", 9.0f, 1);
        if (r.Merge) {
            MarrowMergeSingleObject(source, object, dest, target);
        } else {
            MarrowConvertSingleObject(source, object, dest, target);
        }
        f32 values[3];
        s32 kept;
        std::memcpy(&values[0], tree_builder::Member(dest, target, "Speed"), 4);
        std::memcpy(&kept, tree_builder::Member(dest, target, "Kept"), 4);
        // Level is two floats wide in dest, so the 8 bytes fill values[1] and values[2]: the unit
        // the source reaches and the one it does not.
        std::memcpy(&values[1], tree_builder::Member(dest, target, "Level"), 8);
        EXPECT_EQ(values[0], -300.0f) << r.Merge;
        EXPECT_EQ(kept, r.Kept) << r.Merge;
        EXPECT_EQ(values[1], 0.5f) << r.Merge;
        EXPECT_EQ(values[2], r.SecondLevel) << r.Merge;
    }
}

TEST(MarrowTreeConversionTest, ConvertTreeGivesNullWhenItsBlockCannotBeAllocated) {
    const data_type_definition source[] = {DefineMember(Int16Member, "Speed"), EndOfDefinition()};
    const data_type_definition dest[] = {DefineMember(Real32Member, "Speed"), DefineMember(Int32Member, "More"),
                                         EndOfDefinition()};
    tree_builder builder;
    void* object = builder.New(source);
    tree_builder::Set<s16>(source, object, "Speed", 12);
    const s32 size = GetConvertedTreeSize(source, object, dest);
    // The refusal below works by exact size, so this pins the size first: one Real32 and one Int32
    // make 8 bytes. If the size changed unnoticed, the block would be granted and the refusal
    // would test nothing.
    ASSERT_EQ(size, 8);
    {
        // Requests of any other size still go through to the previous allocator, so it is the
        // tree's own block that fails. The braces end the refusal before the last conversion.
        marrow_test::refused_allocation_size refused{std::size_t(size)};
        EXPECT_EQ(ConvertTree(source, object, dest), nullptr);
        EXPECT_EQ(MarrowConvertTree(source, object, dest), nullptr);
    }
    // The same call succeeds once the allocator is back, which shows that the null results came
    // from the refused block and not from the definitions.
    converted_tree tree(MarrowConvertTree(source, object, dest));
    ASSERT_NE(tree, nullptr);
    f32 speed;
    std::memcpy(&speed, tree.get(), 4);
    EXPECT_EQ(speed, 12.0f);
}

TEST(MarrowTreeConversionTest, FindMatchingMemberFoldsCaseAndGivesTheMemberAddress) {
    tree_builder builder;
    void* track = builder.New(VectorTrackType);
    // One variant serves both searches on purpose. The first leaves a type and an object in it, so
    // the null checks at the end show that a failed search clears the result instead of leaving
    // the old match.
    variant found{};
    ASSERT_TRUE(FindMatchingMember(VectorTrackType, track, "DIMENSION", &found));
    // The result names the member's own record in the definition as well as its address in the
    // object; Dimension is the third member of VectorTrackType.
    EXPECT_EQ(found.Type, &VectorTrackType[2]);
    EXPECT_EQ(found.Object, tree_builder::Member(VectorTrackType, track, "Dimension"));
    // One letter more than a real member name: a search that compared just the shorter length
    // would accept it.
    EXPECT_FALSE(FindMatchingMember(VectorTrackType, track, "Dimensions", &found));
    EXPECT_EQ(found.Type, nullptr);
    EXPECT_EQ(found.Object, nullptr);
}

TEST(MarrowTreeConversionTest, RemoveMemberShiftsTheObjectAndTheDefinition) {
    // Both the definition and the object are changed in place, hence a writable array. A takes
    // bytes 0 to 3, B's two Int16 units bytes 4 to 7, and C bytes 8 to 11.
    data_type_definition type[] = {DefineMember(Int32Member, "A"), DefineMember(Int16Member, "B", nullptr, 2),
                                   DefineMember(Int32Member, "C"), EndOfDefinition()};
    u8 object[12];
    s32 a = 1, c = 3;
    std::memcpy(object, &a, 4);
    std::memset(object + 4, 0x22, 4);
    std::memcpy(object + 8, &c, 4);
    EXPECT_TRUE(RemoveMember(type, object, "b"));
    // The records after B move up by one, the end record with them, so the definition still ends
    // right after its last member.
    EXPECT_EQ(type[1].Type, Int32Member);
    EXPECT_STREQ(type[1].Name, "C");
    EXPECT_EQ(type[2].Type, EndMember);
    s32 moved;
    // C's bytes follow its record: with B's 4 bytes gone, C lies at 4 instead of 8.
    std::memcpy(&moved, object + 4, 4);
    EXPECT_EQ(moved, 3);
    // B is already gone, so a second removal finds nothing and says so with false.
    EXPECT_FALSE(RemoveMember(type, object, "B"));
    log_recorder log;
    EXPECT_FALSE(RemoveMember(type, nullptr, "A"));
    EXPECT_TRUE(log.Has("%s is not allowed to be NULL") || log.HasPart("is not allowed to be NULL"));
}

// Legacy curves become DaK32fC32f curves over the source's arrays.
TEST(MarrowTreeConversionTest, LegacyCurvesBecomeCurrentCurvesSharingTheArrays) {
    static const data_type_definition oldCurve[] = {
        DefineMember(Int32Member, "Degree"), DefineMember(ReferenceToArrayMember, "Knots", Real32Type),
        DefineMember(ReferenceToArrayMember, "Controls", Real32Type), EndOfDefinition()};
    static const data_type_definition oldTrack[] = {
        DefineMember(StringMember, "Name"), DefineMember(InlineMember, "ValueCurve", oldCurve), EndOfDefinition()};
    tree_builder builder;
    // The curve's dimension is not stored in the old layout; it follows from the array lengths: 30
    // controls over 10 knots give 3 values per knot, which CurveGetDimension reports below.
    auto* knots = static_cast<f32*>(builder.New(Real32Type, 10));
    auto* controls = static_cast<f32*>(builder.New(Real32Type, 30));
    void* track = builder.New(oldTrack);
    builder.SetString(oldTrack, track, "Name", "spin");
    u8* curve = tree_builder::Member(oldTrack, track, "ValueCurve");
    tree_builder::Set<s32>(oldCurve, curve, "Degree", 3);
    tree_builder::SetArray(oldCurve, curve, "Knots", 10, knots);
    tree_builder::SetArray(oldCurve, curve, "Controls", 30, controls);

    // The block holds the track and one curve data object. Neither the two arrays nor the name add
    // to it, because the result points at those of the source. The builder must therefore outlive
    // the converted tree.
    EXPECT_EQ(GetConvertedTreeSize(oldTrack, track, VectorTrackType),
              GetTotalObjectSize(VectorTrackType) + s32(sizeof(curve_data_da_k32f_c32f)));
    converted_tree tree(ConvertTree(oldTrack, track, VectorTrackType));
    ASSERT_NE(tree, nullptr);
    auto* converted = static_cast<vector_track*>(tree.get());
    EXPECT_STREQ(converted->Name, "spin");
    ASSERT_TRUE(CurveIsTypeDaK32fC32f(converted->ValueCurve));
    EXPECT_EQ(CurveGetKnotCount(converted->ValueCurve), 10);
    EXPECT_EQ(CurveGetDimension(converted->ValueCurve), 3);
    EXPECT_EQ(CurveGetDegree(converted->ValueCurve), 3);
    curve_data_da_k32f_c32f* data = CurveGetContentsOfDaK32fC32f(converted->ValueCurve);
    f32* sharedKnots = data->Knots;
    f32* sharedControls = data->Controls;
    // Equal addresses, not equal contents: a copied array would pass a comparison of values.
    EXPECT_EQ(sharedKnots, knots);
    EXPECT_EQ(sharedControls, controls);
}

// A definition whose curve is its tail: the curve goes where that tail
// starts, after the members before it, which keep their values.
TEST(MarrowTreeConversionTest, ALegacyCurveTailIsBuiltAtItsOwnPlace) {
    static const data_type_definition oldMarked[] = {
        DefineMember(Int32Member, "Marker"), DefineMember(Int32Member, "Degree"),
        DefineMember(ReferenceToArrayMember, "Knots", Real32Type),
        DefineMember(ReferenceToArrayMember, "Controls", Real32Type), EndOfDefinition()};
    static const data_type_definition marked[] = {DefineMember(Int32Member, "Marker"),
                                                  DefineMember(VariantReferenceMember, "CurveData"), EndOfDefinition()};
    tree_builder builder;
    auto* knots = static_cast<f32*>(builder.New(Real32Type, 4));
    auto* controls = static_cast<f32*>(builder.New(Real32Type, 8));
    void* source = builder.New(oldMarked);
    // A pattern with four different bytes, so that a curve written at the start of the object
    // instead of at its tail would show in the marker.
    tree_builder::Set<s32>(oldMarked, source, "Marker", 0x12345678);
    tree_builder::Set<s32>(oldMarked, source, "Degree", 1);
    // 8 controls over 4 knots make the dimension 2 that is expected further down.
    tree_builder::SetArray(oldMarked, source, "Knots", 4, knots);
    tree_builder::SetArray(oldMarked, source, "Controls", 8, controls);

    converted_tree tree(ConvertTree(oldMarked, source, marked));
    ASSERT_NE(tree, nullptr);
    u8* converted = static_cast<u8*>(tree.get());
    s32 marker;
    std::memcpy(&marker, converted, 4);
    EXPECT_EQ(0x12345678, marker);
    // In the destination the curve starts behind the 4-byte Marker. The source has no member
    // called CurveData: the run Degree, Knots, Controls is what gets recognized and turned into
    // the curve.
    auto* curve = reinterpret_cast<curve2*>(tree_builder::Member(marked, converted, "CurveData"));
    ASSERT_TRUE(CurveIsTypeDaK32fC32f(*curve));
    EXPECT_EQ(CurveGetKnotCount(*curve), 4);
    EXPECT_EQ(CurveGetDimension(*curve), 2);
    f32* sharedKnots = CurveGetContentsOfDaK32fC32f(*curve)->Knots;
    EXPECT_EQ(sharedKnots, knots);
}

// An old exporter's file: the root definition lists the members in another
// order and spells one with other letter case; the skeleton definition is
// unchanged (shared with the file), the art tool's differs (converted).
struct old_file {
    // Two definitions that belong together: Root refers to ArtTool by address, as a file's own
    // type data would. ArtTool stores the major revision as a float and the units as an Int16, so
    // both values change type on the way to the current structures.
    static const data_type_definition ArtTool[];
    static const data_type_definition Root[];
};
const data_type_definition old_file::ArtTool[] = {
    DefineMember(Real32Member, "ArtToolMajorRevision"), DefineMember(Int16Member, "UnitsPerMeter"),
    DefineMember(StringMember, "FromArtToolName"), EndOfDefinition()};
const data_type_definition old_file::Root[] = {
    DefineMember(ArrayOfReferencesMember, "Skeletons", SkeletonType),
    DefineMember(StringMember, "fromfilename"),
    DefineMember(ReferenceMember, "ArtToolInfo", ArtTool),
    DefineMember(ReferenceMember, "FirstSkeleton", SkeletonType),
    EndOfDefinition()};

TEST(MarrowTreeConversionTest, OldLayoutFilesConvertOnceThroughGetFileInfo) {
    tree_builder builder;
    // One skeleton stands in both slots of the array and in FirstSkeleton, so the checks can tell
    // sharing from copying.
    void* skeleton = builder.New(SkeletonType);
    builder.SetString(SkeletonType, skeleton, "Name", "hips");
    void* skeletons = builder.NewPointerArray(2);
    tree_builder::SetSlot(skeletons, 0, skeleton);
    tree_builder::SetSlot(skeletons, 1, skeleton);
    void* tool = builder.New(old_file::ArtTool);
    tree_builder::Set<f32>(old_file::ArtTool, tool, "ArtToolMajorRevision", 6.6f);
    tree_builder::Set<s16>(old_file::ArtTool, tool, "UnitsPerMeter", 100);
    builder.SetString(old_file::ArtTool, tool, "FromArtToolName", "Modeler");
    void* root = builder.New(old_file::Root);
    tree_builder::SetArray(old_file::Root, root, "Skeletons", 2, skeletons);
    builder.SetString(old_file::Root, root, "fromfilename", "walk.max");
    tree_builder::SetReference(old_file::Root, root, "ArtToolInfo", tool);
    tree_builder::SetReference(old_file::Root, root, "FirstSkeleton", skeleton);

    // One pass writes 32-bit pointers in big-endian order, the other 64-bit pointers in
    // little-endian order, so the conversion also runs on files whose layout had to be adapted
    // while loading.
    for (s32 pointerSize : {32, 64}) {
        file_writer_options options = marrow_test::Options(pointerSize, pointerSize == 32);
        // A tag other than the runtime's own makes GetFileInfo convert the tree instead of handing
        // out the file's root as it is.
        options.TypeTag = 0x80000020;
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(WriteMarrowFile(variant{old_file::Root, root}, options, &bytes, &error)) << error;
        log_recorder log;
        marrow::file* file = marrow_test::Load(bytes);
        ASSERT_NE(file, nullptr) << log.All();
        marrow_file_info* info = GetFileInfo(file);
        ASSERT_NE(info, nullptr) << log.All();
        // The second call must return the tree of the first. A new conversion would give another
        // address and a second warning, which the count of 1 below would catch.
        EXPECT_EQ(GetFileInfo(file), info);
        EXPECT_EQ(log.Count("File has run-time type tag of 0x80000020, which doesn't match this version of Marrow "
                            "(0x80000032).  Automatic conversion will be attempted."),
                  1);
        EXPECT_STREQ(info->FromFileName, "walk.max");
        ASSERT_NE(info->ArtToolInfo, nullptr);
        // The old float 6.6 is rounded to the nearest integer, 7; cutting it off would give 6.
        EXPECT_EQ(info->ArtToolInfo->ArtToolMajorRevision, 7);
        EXPECT_EQ(info->ArtToolInfo->UnitsPerMeter, 100.0f);
        EXPECT_STREQ(info->ArtToolInfo->FromArtToolName, "Modeler");
        // The old root has no ExtendedData and no textures, so these members must come out null
        // and zero.
        const variant extended = info->ExtendedData;
        EXPECT_EQ(extended.Type, nullptr);
        EXPECT_EQ(extended.Object, nullptr);
        EXPECT_EQ(info->TextureCount, 0);
        ASSERT_EQ(info->SkeletonCount, 2);
        // The skeleton's definition is unchanged: both slots keep the file's object.
        {
            marrow::skeleton* first = info->Skeletons[0];
            EXPECT_EQ(first, static_cast<marrow::skeleton*>(info->Skeletons[1]));
            // An address inside section 0 proves that the skeleton is the loaded one. A converted
            // copy would lie in the conversion's block, outside the file's sections.
            EXPECT_EQ(GetFileSectionOfLoadedObject(file, first), 0);
            EXPECT_STREQ(first->Name, "hips");
        }
        // The test frees just the file; the converted info is not freed on its own, and no pointer
        // taken from it is used after this call.
        FreeFile(file);
    }
}

TEST(MarrowTreeConversionTest, AnObjectReachedTwiceIsConvertedOnce) {
    // LODType is an Int16 here, so the definition does not equal the current skeleton's and the
    // object has to be converted. With an equal definition both slots would just point at the
    // source and nothing would be shown.
    static const data_type_definition oldSkeleton[] = {DefineMember(StringMember, "Name"),
                                                       DefineMember(Int16Member, "LODType"), EndOfDefinition()};
    static const data_type_definition oldRoot[] = {DefineMember(ArrayOfReferencesMember, "Skeletons", oldSkeleton),
                                                   EndOfDefinition()};
    tree_builder builder;
    void* skeleton = builder.New(oldSkeleton);
    tree_builder::Set<s16>(oldSkeleton, skeleton, "LODType", 2);
    void* slots = builder.NewPointerArray(2);
    tree_builder::SetSlot(slots, 0, skeleton);
    tree_builder::SetSlot(slots, 1, skeleton);
    void* root = builder.New(oldRoot);
    tree_builder::SetArray(oldRoot, root, "Skeletons", 2, slots);
    converted_tree tree(ConvertTree(oldRoot, root, FileInfoType));
    ASSERT_NE(tree, nullptr);
    auto* info = static_cast<marrow_file_info*>(tree.get());
    ASSERT_EQ(info->SkeletonCount, 2);
    marrow::skeleton* first = info->Skeletons[0];
    EXPECT_EQ(first, static_cast<marrow::skeleton*>(info->Skeletons[1]));
    // A new address shows that a conversion took place, while the equality above shows that both
    // slots lead to the same copy.
    EXPECT_NE(static_cast<void*>(first), skeleton);
    EXPECT_EQ(first->LODType, 2);
    // The size counts the root, the array of two pointers and one skeleton. A second copy would
    // add another skeleton to it. The name is null and takes no bytes.
    EXPECT_EQ(GetConvertedTreeSize(oldRoot, root, FileInfoType),
              GetTotalObjectSize(FileInfoType) + 2 * s32(sizeof(void*)) + GetTotalObjectSize(SkeletonType));
}

// Damaged old-layout trees whose conversion would be far larger than their
// file: every element of an array counts at least one byte of the file (for
// the load's tree check too), and the whole output is bounded by a multiple
// of the file's bytes, so the walk stops early instead of taking hundreds of
// megabytes.
TEST(MarrowTreeConversionTest, ConversionsFarLargerThanTheirFileAreRefused) {
    static const data_type_definition emptyBone[] = {EndOfDefinition()};
    static const data_type_definition smallBone[] = {DefineMember(Int32Member, "ParentIndex"), EndOfDefinition()};
    struct row {
        const char* Name;
        const data_type_definition* Bone;
        s32 Skeletons;
        s32 Bones;  // of every skeleton, all sharing one array
        // Whether the load's own tree check lets the image pass. The first row is already refused
        // there; the second is a consistent tree, which the bound on the conversion's output has
        // to stop.
        bool TreeCheckAccepts;
    };
    const row rows[] = {
        {"a million empty bones", emptyBone, 1, 1000000, false},
        {"one bone array shared by a thousand skeletons", smallBone, 1000, 1000, true},
    };
    for (const row& r : rows) {
        // Built for each row because the Bones member refers to the row's bone definition. The
        // missing members of the current skeleton type make it differ, so the skeletons cannot
        // simply be shared.
        const data_type_definition skeleton[] = {DefineMember(StringMember, "Name"),
                                                 DefineMember(ReferenceToArrayMember, "Bones", r.Bone),
                                                 EndOfDefinition()};
        const data_type_definition root[] = {DefineMember(ArrayOfReferencesMember, "Skeletons", skeleton),
                                             EndOfDefinition()};
        // Root (12 bytes) at 0, the skeleton pointers at 16, the skeletons
        // (20 bytes each) after them, then the bones.
        const u64 pointers = 16, skeletons = pointers + 8 * u64(r.Skeletons);
        // With one skeleton and a million empty bones the layout is 16 + 8 + 20 = 44 bytes and the
        // storage 56, far below one byte per claimed bone. With a thousand skeletons it is 16 +
        // 8000 + 20000 bytes, then one array of 4000 for the bones.
        const u64 bones = skeletons + 20 * u64(r.Skeletons);
        // Vectors of u64 put the image on an 8-byte boundary. Empty bones add no bytes, since
        // their object size is 0; the last + 1 leaves a spare word, so the bone pointer stays
        // inside the image even then.
        std::vector<u64> storage((bones + 4 * u64(r.Bones) * u64(GetTotalObjectSize(r.Bone) != 0) + 7) / 8 + 1, 0);
        u8* image = reinterpret_cast<u8*>(storage.data());
        auto put32 = [&](u64 At, s32 Value) { std::memcpy(image + At, &Value, 4); };
        // memcpy, because objects are packed to 4 bytes: the root's pointer at 4 is not on an
        // 8-byte boundary.
        auto putPointer = [&](u64 At, const void* Value) { std::memcpy(image + At, &Value, 8); };
        put32(0, r.Skeletons);
        putPointer(4, image + pointers);
        for (s32 i = 0; i < r.Skeletons; ++i) {
            const u64 at = skeletons + 20 * u64(i);
            putPointer(pointers + 8 * u64(i), image + at);
            // A skeleton is a null name at 0, the bone count at 8 and the bone pointer at 12. The
            // pointer is the same for all of them, which is what multiplies the work without
            // making the file larger.
            put32(at + 8, r.Bones);
            putPointer(at + 12, image + bones);
        }
        const memory_ranges ranges = memory_ranges::ForImage(image, 8 * storage.size(), root);
        EXPECT_EQ(CheckTreeInRanges(root, image, ranges), r.TreeCheckAccepts) << r.Name;
        log_recorder log;
        // Called directly, whatever the tree check said, so the conversion has to refuse both
        // images on its own account.
        EXPECT_EQ(ConvertTreeInRanges(root, image, FileInfoType, ranges), nullptr) << r.Name;
        EXPECT_TRUE(log.HasPart("ConvertTree: ")) << r.Name << ": " << log.All();
    }
}

// The runtime's allocator drawing on the program's heaps, as the engine
// installs it: a request the heaps cannot serve is refused, never fatal.
class heap_runtime_allocator {
public:
    heap_runtime_allocator() {
        GetAllocator(&Previous);
        SetAllocator({[](const char*, s32, std::size_t Alignment, std::size_t Size) {
                          // A request for zero bytes becomes one byte, so a null result means that
                          // the heaps refused and nothing else. The alignment is raised to at
                          // least 8.
                          return MemoryAllocation::TryAlloc(Size ? Size : 1, unsigned(std::max<std::size_t>(Alignment, 8)));
                      },
                      [](const char*, s32, void* Memory) { MemoryAllocation::Free(Memory, false); }});
    }
    // Blocks taken from the heaps have to be freed before this point; afterwards a free would go
    // to the previous allocator.
    ~heap_runtime_allocator() { SetAllocator(Previous); }

private:
    allocator_callbacks Previous{};
};

// Runs `work` with the runtime allocating from the heaps and a 256 KB default
// heap; says whether that heap could be put in place (not in the sanitizer
// builds) and whether a log line held `wanted`. The log records nothing: the
// small heap holds no copy of a message.
struct SmallHeapRun {
    bool installed = false;
    // Stays false when the small heap could not be installed, as the work does not run then.
    bool told = false;
};

template <class Work>
SmallHeapRun InASmallHeap(const char* wanted, Work&& work) {
    // Just a pointer and a flag: the callback must not allocate, since it is called at the moment
    // the heap has run out.
    struct Watch {
        const char* wanted;
        bool told;
    } watch{wanted, false};
    SmallHeapRun run;
    // Construction order matters: the runtime's allocator is routed to the heaps before the small
    // heap becomes the default one, and the destructors undo this in reverse. Whatever the work
    // allocates from the runtime must be freed inside the work, while both are still in place.
    heap_runtime_allocator heaps;
    SmallDefaultHeap small(256u << 10);
    run.installed = small.Installed();
    // The work has not run at this point, so callers look at installed before they judge any
    // result of it.
    if (!run.installed) return run;
    log_callback previous{};
    GetLogCallback(&previous);
    SetLogCallback({[](log_message_type, log_message_origin, const char*, s32, const char* Message, void* Data) {
                        auto* w = static_cast<Watch*>(Data);
                        if (std::strstr(Message, w->wanted) != nullptr) w->told = true;
                    },
                    &watch});
    work();
    // The callback holds the address of watch, a local of this function, so the previous one has
    // to be back before the function returns.
    SetLogCallback(previous);
    run.told = watch.told;
    return run;
}

// The tables of a conversion (objects converted, slots remapped) grow with
// the objects a file holds and come from the runtime's allocator: where the
// heaps cannot hold them the conversion is refused and the program goes on
// (before, they came from operator new and the small heap ended the test
// program "Out of Memory"). The same file converts with room.
TEST(MarrowTreeConversionTest, TablesTheHeapsCannotHoldRefuseTheConversion) {
    static const data_type_definition oldSkeleton[] = {DefineMember(Int16Member, "LODType"), EndOfDefinition()};
    static const data_type_definition oldRoot[] = {DefineMember(ArrayOfReferencesMember, "Skeletons", oldSkeleton),
                                                   EndOfDefinition()};
    // Root (12 bytes) at 0, the pointers at 16, then one 4-byte skeleton each.
    constexpr s32 Skeletons = 20000;
    // The pointers take 160000 bytes and the skeletons 80000, so the file alone comes to 240016
    // bytes. Each skeleton is an object of its own and needs its own table entry, which is how the
    // tables outgrow 256 KB.
    const u64 pointers = 16, skeletons = pointers + 8 * u64(Skeletons);
    // The image is allocated before the small heap is put in place, so it takes no room from that
    // heap.
    std::vector<u64> storage((skeletons + 4 * u64(Skeletons)) / 8 + 1, 0);
    u8* image = reinterpret_cast<u8*>(storage.data());
    const s32 count = Skeletons;
    std::memcpy(image, &count, 4);
    const void* at = image + pointers;
    std::memcpy(image + 4, &at, 8);
    for (s32 i = 0; i < Skeletons; ++i) {
        at = image + skeletons + 4 * u64(i);
        std::memcpy(image + pointers + 8 * u64(i), &at, 8);
        // Values cycle through 0, 1, 2. The last skeleton gets 19999 % 3 = 1, which differs from
        // the zero an unconverted member would show.
        const s16 lod = s16(i % 3);
        std::memcpy(image + skeletons + 4 * u64(i), &lod, 2);
    }
    const memory_ranges ranges = memory_ranges::ForImage(image, 8 * storage.size(), oldRoot);
    // Starts as false, so the check further down passes only if the conversion really ran and
    // returned null.
    bool refused = false;
    const SmallHeapRun run = InASmallHeap("ConvertTree: no memory for the conversion's tables", [&] {
        void* tree = ConvertTreeInRanges(oldRoot, image, FileInfoType, ranges);
        refused = tree == nullptr;
        // Freed inside the work even if the conversion should succeed, because the block belongs
        // to the small heap, which ends with InASmallHeap.
        MarrowDeallocate(tree);
    });
    if (!run.installed) {
        GTEST_SKIP() << "the C library serves every request in this build";
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(run.told);
    // The same image and ranges with the usual allocator: the conversion succeeds, so the refusal
    // above was a matter of memory and not of a damaged tree.
    converted_tree tree(ConvertTreeInRanges(oldRoot, image, FileInfoType, ranges));
    ASSERT_NE(tree, nullptr);
    auto* info = static_cast<marrow_file_info*>(tree.get());
    ASSERT_EQ(info->SkeletonCount, Skeletons);
    EXPECT_EQ(info->Skeletons[Skeletons - 1]->LODType, (Skeletons - 1) % 3);
    // Two skeletons with equal definitions but different addresses in the file must stay two
    // objects.
    EXPECT_NE(info->Skeletons[0], info->Skeletons[1]);
}

// The tree check of a file whose objects name many distinct definitions keeps
// a table entry for each (definitions checked, their spans, objects reached)
// on the runtime's allocator: where the heaps cannot hold them the tree is
// refused with a line and the program goes on (before, the type checker's
// tables came from operator new and the small heap ended the test program
// "Out of Memory"). The same tree passes with room.
TEST(MarrowTreeConversionTest, ATreeCheckWhoseDefinitionsTheHeapsCannotHoldRefusesTheTree) {
    static const data_type_definition holder[] = {DefineMember(VariantReferenceMember, "Extra"), EndOfDefinition()};
    static const data_type_definition root[] = {DefineMember(ArrayOfReferencesMember, "Holders", holder),
                                                EndOfDefinition()};
    // Root (12 bytes) at 0, the holder pointers at 16, the holders (a type
    // and a null object each), then one empty definition per holder.
    constexpr s32 Holders = 20000;
    // Holders start at 160016 and definitions at 480016, both multiples of 8, so the records
    // copied there are suitably aligned.
    const u64 pointers = 16, holders = pointers + 8 * u64(Holders), definitions = holders + 16 * u64(Holders);
    std::vector<u64> storage((definitions + sizeof(data_type_definition) * u64(Holders)) / 8 + 1, 0);
    u8* image = reinterpret_cast<u8*>(storage.data());
    const s32 count = Holders;
    std::memcpy(image, &count, 4);
    const void* at = image + pointers;
    std::memcpy(image + 4, &at, 8);
    // An end record alone is a complete definition without members, the smallest one possible; the
    // check has little to walk and much to remember.
    const data_type_definition end = EndOfDefinition();
    for (s32 i = 0; i < Holders; ++i) {
        u8* definition = image + definitions + sizeof(data_type_definition) * u64(i);
        std::memcpy(definition, &end, sizeof end);
        at = image + holders + 16 * u64(i);
        std::memcpy(image + pointers + 8 * u64(i), &at, 8);
        // Each holder names its own copy of the definition. If they shared one, a single table
        // entry would do and the small heap would not run out. The object half of the variant
        // stays null from the zeroed storage.
        std::memcpy(image + holders + 16 * u64(i), &definition, 8);
    }
    const memory_ranges ranges = memory_ranges::ForImage(image, 8 * storage.size(), root);
    // Starts as true, so a false afterwards must come from the check itself.
    bool accepted = true;
    const SmallHeapRun run =
        InASmallHeap("No memory to check the object tree", [&] { accepted = CheckTreeInRanges(root, image, ranges); });
    if (!run.installed) {
        GTEST_SKIP() << "the C library serves every request in this build";
    }
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(run.told);
    // Outside the small heap the same tree is accepted, which shows that the refusal was about
    // memory alone.
    EXPECT_TRUE(CheckTreeInRanges(root, image, ranges));
}

// One source object reached as two destination types: a small converted
// copy for one, the shared source object for the other, whose type is
// larger. The shared pointer must keep the object of its own type.
TEST(MarrowTreeConversionTest, AnObjectReachedAsTwoTypesKeepsAnObjectOfEachType) {
    // smallSource describes just the first 4 bytes of a bigType object, so one object can be
    // reached validly as either. smallDest turns the integer into a float and forces a copy;
    // bigType is the same on both sides and is shared.
    static const data_type_definition smallSource[] = {DefineMember(Int32Member, "Value"), EndOfDefinition()};
    static const data_type_definition smallDest[] = {DefineMember(Real32Member, "Value"), EndOfDefinition()};
    static const data_type_definition bigType[] = {DefineMember(Int32Member, "Value"),
                                                   DefineMember(Int32Member, "More", nullptr, 3),
                                                   DefineMember(ReferenceMember, "Next", bigType), EndOfDefinition()};
    static const data_type_definition sourceRoot[] = {DefineMember(ReferenceMember, "Small", smallSource),
                                                      DefineMember(ReferenceMember, "Big", bigType),
                                                      EndOfDefinition()};
    static const data_type_definition destRoot[] = {DefineMember(ReferenceMember, "Small", smallDest),
                                                    DefineMember(ReferenceMember, "Big", bigType), EndOfDefinition()};
    tree_builder builder;
    void* shared = builder.New(bigType);
    tree_builder::Set<s32>(bigType, shared, "Value", 7);
    void* root = builder.New(sourceRoot);
    // Small comes first in the root, so the 4-byte copy already exists when Big is reached. A
    // lookup by source address alone would hand that copy to Big, whose readers expect 24 bytes.
    tree_builder::SetReference(sourceRoot, root, "Small", shared);
    tree_builder::SetReference(sourceRoot, root, "Big", shared);
    converted_tree tree(ConvertTree(sourceRoot, root, destRoot));
    ASSERT_NE(tree, nullptr);
    void* small = ReadPointerSlot(tree_builder::Member(destRoot, tree.get(), "Small"));
    void* big = ReadPointerSlot(tree_builder::Member(destRoot, tree.get(), "Big"));
    EXPECT_NE(small, shared);
    EXPECT_EQ(big, shared);
    f32 value;
    std::memcpy(&value, small, 4);
    EXPECT_EQ(value, 7.0f);
    // One Real32 is all that is added to the root: the shared object takes no room in the block.
    EXPECT_EQ(GetConvertedTreeSize(sourceRoot, root, destRoot), GetTotalObjectSize(destRoot) + 4);
}

// ---- raw images ---------------------------------------------------------
// Node { Name, Next -> Node, Values -> Int32[], Children -> Node*[], Extra variant }
const data_type_definition NodeType[] = {
    DefineMember(StringMember, "Name"),
    DefineMember(ReferenceMember, "Next", NodeType),
    DefineMember(ReferenceToArrayMember, "Values", Int32Type),
    DefineMember(ArrayOfReferencesMember, "Children", NodeType),
    DefineMember(VariantReferenceMember, "Extra"),
    EndOfDefinition()};

#pragma pack(push, 4)
// Packed to 4 bytes, as objects in an image are: ValueCount at 16 is followed directly by Values
// at 20, where natural alignment would put it at 24. The pointers are held as u64 because they are
// offsets until the rebasing. The size is 56 bytes.
struct node {
    u64 Name;
    u64 Next;
    s32 ValueCount;
    u64 Values;
    s32 ChildCount;
    u64 Children;
    u64 ExtraType;
    u64 ExtraObject;
};
// One member record of a definition as it lies in a 64-bit image, 44 bytes when packed. It mirrors
// data_type_definition with offsets in place of pointers; RebasingMakesEveryOffsetAPointerOnce
// reads the rebased records through the real type.
struct image_definition_record {
    s32 Type;
    u64 Name;
    u64 ReferenceType;
    s32 ArrayWidth;
    s32 ExtraWords[3];
    u64 Ignored;
};
// The object the root's variant points to, laid out as the image's own definition describes it: a
// string at 0 and an Int32 at 8, 12 bytes in all.
struct extra {
    u64 Label;
    s32 Count;
};
#pragma pack(pop)

// Root at 0 and a child at 64 referenced three times (Next, and twice from
// Children); the root's variant names a definition stored in the image.
struct raw_image {
    std::vector<u8> Bytes = std::vector<u8>(512, 0);
    // Offsets of the parts within the 512 bytes. Offset 0 is the root, and a stored 0 also stands
    // for a null reference, so the other parts lie above it.
    static constexpr u64 Child = 64, Values = 128, Children = 144, Definition = 160, Extra = 280, Strings = 300;
    raw_image() {
        // The members are filled in declaration order: name, Next, two values, two children, then
        // the variant's definition and object.
        node root{Strings, Child, 2, Values, 2, Children, Definition, Extra};
        node child{Strings + 5, 0, 0, 0, 0, 0, 0, 0};
        Put(0, root);
        Put(Child, child);
        s32 values[2] = {7, 8};
        Put(Values, values);
        u64 children[2] = {Child, Child};
        Put(Children, children);
        // Names are offsets into the text block written at the end: "root" is at 0, "child" at 5,
        // "Label" at 11 and "Count" at 17, each after the terminator of the one before.
        image_definition_record records[3] = {{StringMember, Strings + 11, 0, 0, {0, 0, 0}, 0},
                                              {Int32Member, Strings + 17, 0, 0, {0, 0, 0}, 0},
                                              {EndMember, 0, 0, 0, {0, 0, 0}, 0}};
        Put(Definition, records);
        extra e{Strings + 5, 9};
        // Must come after the records: the end record reaches from 248 to 292, and these 12 bytes
        // at 280 lie over its tail. In the other order the record's zeros would wipe out the label
        // and the count.
        Put(Extra, e);
        const char text[] = "root\0child\0Label\0Count";
        std::memcpy(Bytes.data() + Strings, text, sizeof text);
    }
    // Copies bytes instead of assigning through a cast pointer, because the packed offsets need
    // not suit T's alignment. The caller keeps At plus the size within Bytes.
    template <typename T>
    void Put(u64 At, const T& Value) {
        std::memcpy(Bytes.data() + At, &Value, sizeof Value);
    }
    template <typename T>
    T Get(u64 At) const {
        T value;
        std::memcpy(&value, Bytes.data() + At, sizeof value);
        return value;
    }
};

// Chains of objects nesting deeper than the conversion allows are refused
// before the walk outgrows a loader's 256 KB stack; shallower ones convert.
const data_type_definition ChainSourceType[] = {DefineMember(ReferenceMember, "Next", ChainSourceType),
                                                DefineMember(Real32Member, "Value"), EndOfDefinition()};
// Value is an Int32 here and a Real32 in the source, so no link can be shared and the walk has to
// follow the whole chain.
const data_type_definition ChainDestType[] = {DefineMember(ReferenceMember, "Next", ChainDestType),
                                              DefineMember(Int32Member, "Value"), EndOfDefinition()};
#pragma pack(push, 4)
// Packing brings the link to 12 bytes, the size its definition gives, where the natural size would
// be 16.
struct chain_link {
    chain_link* Next;
    f32 Value;
};
#pragma pack(pop)

TEST(MarrowTreeConversionTest, DeepChainsAreRefusedWithinALoadersStack) {
    // 40 links are within the allowed depth. 300 are past it, and 5000 are there to show that the
    // refusal comes before the stack is used up.
    for (const std::size_t length : {std::size_t(40), std::size_t(300), std::size_t(5000)}) {
        std::vector<chain_link> links(length);
        for (std::size_t i = 0; i < length; ++i) {
            // Each link holds its own position as its value, and the last one ends the chain with
            // null.
            links[i] = {i + 1 < length ? &links[i + 1] : nullptr, f32(i)};
        }
        void* converted = nullptr;
        log_recorder log;
        // Only the conversion runs on the small stack; the links and the log belong to the waiting
        // thread, which joins before it reads the result.
        marrow_test::RunOnStack(256 * 1024,
                                [&] { converted = ConvertTree(ChainSourceType, links.data(), ChainDestType); });
        if (length == 40) {
            ASSERT_NE(converted, nullptr) << log.All();
            // The links come out one behind the other in the order of the chain, 12 bytes each, so
            // the last of 40 starts at 39 * 12 = 468. Its Value lies 8 bytes in, after the
            // pointer.
            const auto* last = static_cast<const u8*>(converted) + 39 * 12;
            s32 value;
            std::memcpy(&value, last + 8, 4);
            EXPECT_EQ(value, 39);
        } else {
            EXPECT_EQ(converted, nullptr) << length;
            EXPECT_TRUE(log.HasPart("too deeply")) << length << ": " << log.All();
        }
        MarrowDeallocate(converted);
    }
}

// A file's definitions may nest far deeper than its objects: deciding whether
// a member's definition is shared unchanged does not recurse per level.
TEST(MarrowTreeConversionTest, DeepDefinitionChainsConvertWithinALoadersStack) {
    const std::size_t levels = 5000;
    // Sized once, so the records do not move and the addresses stored in them stay good.
    std::vector<data_type_definition> records(levels * 3);
    for (std::size_t level = 0; level < levels; ++level) {
        data_type_definition* at = &records[level * 3];
        // Each level takes three records, so at + 3 is the definition of the next one; the last
        // level refers to none. The definitions are all distinct in address, and comparing them
        // level by level by recursion would need 5000 nested calls.
        at[0] = DefineMember(ReferenceMember, "Next", level + 1 < levels ? at + 3 : nullptr);
        at[1] = DefineMember(Int32Member, "Value");
        at[2] = EndOfDefinition();
    }
    // With a null Next there is a single object to convert. The depth lies in the definitions
    // alone, so the limit on nested objects must not refuse this tree.
    const s32 source[3] = {0, 0, 7};  // a null "Next", then "Value"
    s32 size = -1;
    void* converted = nullptr;
    log_recorder log;
    marrow_test::RunOnStack(256 * 1024, [&] {
        size = GetConvertedTreeSize(records.data(), source, ChainDestType);
        converted = ConvertTree(records.data(), source, ChainDestType);
    });
    // One pointer and one Int32. Both calls have to cope with the chain, as the size is computed
    // by a walk of its own.
    EXPECT_EQ(size, 12) << log.All();
    ASSERT_NE(converted, nullptr) << log.All();
    s32 value;
    std::memcpy(&value, static_cast<const u8*>(converted) + 8, 4);
    EXPECT_EQ(value, 7);
    MarrowDeallocate(converted);
}

TEST(MarrowTreeConversionTest, RebasingMakesEveryOffsetAPointerOnce) {
    raw_image image;
    u8* base = image.Bytes.data();
    // The image is rebased to the address where it really lies, so the checks below can follow the
    // resulting pointers.
    const u64 address = reinterpret_cast<std::uintptr_t>(base);
    ASSERT_TRUE(RebasePointers(NodeType, base, image.Bytes.size(), address, true));
    const u64 child = raw_image::Child;
    // A slot at offset 8 that held 64 now holds the address plus 64. Adding the address a second
    // time, on another visit to the same object, would lead far outside the image.
    EXPECT_EQ(image.Get<u64>(offsetof(node, Next)), address + child);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.Get<u64>(offsetof(node, Name))), "root");
    // The child is reached three times and rebased once.
    EXPECT_STREQ(reinterpret_cast<const char*>(image.Get<u64>(child + offsetof(node, Name))), "child");
    // Zero means null and must stay zero; with the address added it would point at the root.
    EXPECT_EQ(image.Get<u64>(child + offsetof(node, Next)), 0u);
    EXPECT_EQ(reinterpret_cast<const s32*>(image.Get<u64>(offsetof(node, Values)))[1], 8);
    EXPECT_EQ(image.Get<u64>(raw_image::Children), address + raw_image::Child);
    EXPECT_EQ(image.Get<u64>(raw_image::Children + 8), address + raw_image::Child);
    EXPECT_EQ(image.Get<u64>(offsetof(node, ExtraType)), address + raw_image::Definition);
    // The definition inside the image is rebased too, so it can be read as a real type definition,
    // names included.
    const auto* definition = reinterpret_cast<const data_type_definition*>(address + raw_image::Definition);
    EXPECT_STREQ(definition[0].Name, "Label");
    EXPECT_STREQ(definition[1].Name, "Count");
    // The slot is known only through the definition stored in the image: the rebaser has to read
    // that definition to learn that the variant's object begins with a string. The count behind it
    // is plain data and stays 9.
    EXPECT_STREQ(reinterpret_cast<const char*>(image.Get<u64>(raw_image::Extra)), "child");
    EXPECT_EQ(image.Get<s32>(raw_image::Extra + 8), 9);
}

TEST(MarrowTreeConversionTest, RebasingWithoutStringsLeavesThemAsOffsets) {
    raw_image image;
    const u64 address = reinterpret_cast<std::uintptr_t>(image.Bytes.data());
    ASSERT_TRUE(RebasePointers(NodeType, image.Bytes.data(), image.Bytes.size(), address, false));
    // String slots keep their offsets, those of members as well as the names within the stored
    // definition, while references are still turned into addresses.
    EXPECT_EQ(image.Get<u64>(offsetof(node, Name)), raw_image::Strings);
    EXPECT_EQ(image.Get<u64>(offsetof(node, Next)), address + raw_image::Child);
    EXPECT_EQ(image.Get<u64>(raw_image::Definition + offsetof(image_definition_record, Name)), raw_image::Strings + 11);
}

TEST(MarrowTreeConversionTest, RebasingCallsTheStringCallbackPerSlot) {
    raw_image image;
    // Static, so the lambda can return it without a capture and still convert to a plain function
    // pointer.
    static char replacement[] = "named";
    std::vector<std::uintptr_t> seen;
    auto callback = [](void* UserData, std::uintptr_t Stored) -> char* {
        static_cast<std::vector<std::uintptr_t>*>(UserData)->push_back(Stored);
        return replacement;
    };
    // 0x1000 is not where the bytes lie. The walk has to work on offsets within the image, and the
    // address is just added to what is stored; following a rebased slot would read foreign memory.
    ASSERT_TRUE(RebasePointersStringCallback(NodeType, image.Bytes.data(), image.Bytes.size(), 0x1000, callback,
                                             &seen));
    EXPECT_EQ(image.Get<u64>(offsetof(node, Name)), reinterpret_cast<std::uintptr_t>(replacement));
    EXPECT_EQ(image.Get<u64>(offsetof(node, Next)), 0x1000 + raw_image::Child);
    // The callback runs for each slot, not for each text: the child's name and the extra's label
    // hold the same offset and still count as two.
    EXPECT_EQ(seen.size(), 5u);  // two names, two definition names, the extra's label
}

// One object reached as two types: each type's pointer slots are rebased,
// and slots that share bytes unevenly refuse the image.
const data_type_definition PlainType[] = {DefineMember(Int32Member, "Values", nullptr, 4), EndOfDefinition()};
// Pair fills the first 8 bytes, so the slot starts at 8. PlainType gives the same 16 bytes as four
// integers with no slot at all.
const data_type_definition SlotAt8Type[] = {DefineMember(Int32Member, "Pair", nullptr, 2),
                                            DefineMember(ReferenceMember, "Next", PlainType), EndOfDefinition()};
// Definitions are packed, so the slot begins at 2, right after the Int16, and covers bytes 2 to 9.
// In UnevenViewsType it crosses the slot of SlotAt8Type, which starts at 8.
const data_type_definition SlotAt2Type[] = {DefineMember(Int16Member, "Half"),
                                            DefineMember(ReferenceMember, "Next", PlainType), EndOfDefinition()};
const data_type_definition TwoViewsType[] = {DefineMember(ReferenceMember, "First", PlainType),
                                             DefineMember(ReferenceMember, "Second", SlotAt8Type),
                                             DefineMember(ReferenceMember, "Third", SlotAt8Type), EndOfDefinition()};
const data_type_definition UnevenViewsType[] = {DefineMember(ReferenceMember, "First", SlotAt8Type),
                                                DefineMember(ReferenceMember, "Second", SlotAt2Type),
                                                EndOfDefinition()};

TEST(MarrowTreeConversionTest, RebasingWalksAnObjectOncePerTypeItIsReachedAs) {
    // The root's three references fill bytes 0 to 23, the shared object 32 to 47 and the target 64
    // to 79, all within the 96 bytes.
    constexpr u64 Shared = 32, Target = 64;
    std::vector<u8> bytes(96, 0);
    auto put = [&](u64 At, u64 Value) { std::memcpy(bytes.data() + At, &Value, 8); };
    auto get = [&](u64 At) {
        u64 value;
        std::memcpy(&value, bytes.data() + At, 8);
        return value;
    };
    put(0, Shared);  // as PlainType first: no slots there
    put(8, Shared);  // then as SlotAt8Type: its slot at 8 must still be rebased
    put(16, Shared);
    put(Shared + 8, Target);
    // A round address in place of the real one makes double rebasing easy to see: the slot would
    // hold 0x200040 instead of 0x100040.
    const u64 address = 0x100000;
    ASSERT_TRUE(RebasePointers(TwoViewsType, bytes.data(), bytes.size(), address, true));
    EXPECT_EQ(get(0), address + Shared);
    EXPECT_EQ(get(Shared + 8), address + Target);  // once, though reached twice as this type

    // Both slots hold offsets inside a 64 KB image: the slot at 2 ends
    // where the slot at 8 begins to hold its low bytes.
    std::vector<u8> uneven(0x10040, 0);
    std::memcpy(uneven.data(), &Shared, 8);
    std::memcpy(uneven.data() + 8, &Shared, 8);
    // far has zeros in its two low bytes. The slot at offset 34 reads the six bytes of near and
    // then those two, which gives exactly 64. Both slots thus hold valid offsets, and the overlap
    // is the one reason left to refuse.
    const u64 far = 0x10000, near = Target;
    std::memcpy(uneven.data() + Shared + 8, &far, 8);
    std::memcpy(uneven.data() + Shared + 2, &near, 6);
    const std::vector<u8> before = uneven;
    log_recorder log;
    EXPECT_FALSE(RebasePointers(UnevenViewsType, uneven.data(), uneven.size(), address, true));
    // The refusal must come before the first write, since a half-rebased image could not be used
    // or retried.
    EXPECT_EQ(uneven, before);
    EXPECT_TRUE(log.HasPart("overlap")) << log.All();
}

// A slot whose upper half is a count, or a definition's type or width word,
// read by the rebaser before it writes: once rebased, the address's bits turn
// the count (or the type, or the width) into something the rebaser never
// walked, and a reader of the rebased tree follows slots that hold offsets.
const data_type_definition ShortType[] = {DefineMember(Int16Member, "Value"), EndOfDefinition()};
// Low is at 0, the count of Items at 4 and its pointer at 8. SlotFirstType reads the first 8 bytes
// as one pointer, so its upper half is the count.
const data_type_definition CountedType[] = {DefineMember(Int32Member, "Low"),
                                            DefineMember(ReferenceToArrayMember, "Items", ShortType),
                                            EndOfDefinition()};
const data_type_definition SlotFirstType[] = {DefineMember(ReferenceMember, "Target", ShortType), EndOfDefinition()};
const data_type_definition CountAliasRootType[] = {DefineMember(ReferenceMember, "Counted", CountedType),
                                                   DefineMember(ReferenceMember, "Aliased", SlotFirstType),
                                                   EndOfDefinition()};
const data_type_definition DefinitionAliasRootType[] = {DefineMember(VariantReferenceMember, "Extra"),
                                                        DefineMember(ReferenceMember, "Aliased", SlotFirstType),
                                                        EndOfDefinition()};

TEST(MarrowTreeConversionTest, ASlotOverACountOrADefinitionWordRefusesTheImage) {
    auto put = [](std::vector<u8>& Bytes, u64 At, auto Value) { std::memcpy(Bytes.data() + At, &Value, sizeof Value); };
    struct aliasing {
        const char* What;
        const data_type_definition* Root;
        std::vector<u8> Bytes;
    };
    std::vector<aliasing> cases;
    {
        // Root {Counted 32, Aliased 32}; at 32 {Low 80, count 0, Items 80};
        // the slot read at 32 as SlotFirstType covers Low and the count.
        std::vector<u8> bytes(96, 0);
        put(bytes, 0, u64(32));
        put(bytes, 8, u64(32));
        // Low is 80 and the count stays 0, so the eight bytes at 32 read as the offset 80. As a
        // count the zero means that no item is walked; once an address were written over it, the
        // upper half of that address would become the count.
        put(bytes, 32, u32(80));
        put(bytes, 40, u64(80));
        put(bytes, 80, s16(5));
        cases.push_back({"count", CountAliasRootType, bytes});
    }
    {
        // Root {Extra (definition 48, object 32), Aliased 44}; the definition
        // at 48 is an end record; the slot at 44 covers its type word.
        std::vector<u8> bytes(112, 0);
        put(bytes, 0, u64(48));
        put(bytes, 8, u64(32));
        put(bytes, 16, u64(44));
        // The four bytes before the definition hold 96 and the type word after them is zero, so
        // the slot at 44 reads as the valid offset 96.
        put(bytes, 44, u32(96));
        put(bytes, 96, s16(5));
        cases.push_back({"definition", DefinitionAliasRootType, bytes});
    }
    {
        // Root {Extra (definition 48, object 144), Aliased 68}; the definition
        // at 48 is one Int16 member of width 8 and an end record at 92; the
        // slot at 68 covers the width word, which it holds as its offset 8.
        std::vector<u8> bytes(160, 0);
        put(bytes, 0, u64(48));
        put(bytes, 8, u64(144));
        put(bytes, 16, u64(68));
        put(bytes, 48, s32(Int16Member));
        // The width lies 20 bytes into the record, at 68, with a zero word behind it. Eight Int16
        // values make the object 16 bytes long, from 144 to the end of the image at 160.
        put(bytes, 48 + offsetof(data_type_definition, ArrayWidth), s32(8));
        cases.push_back({"array width", DefinitionAliasRootType, bytes});
    }
    for (aliasing& c : cases) {
        u8* image = c.Bytes.data();
        const u64 address = reinterpret_cast<std::uintptr_t>(image);
        // The damage would come from the upper half of the address. With an image below 4 GB that
        // half is zero, the counts would keep their value and the test would show nothing.
        ASSERT_NE(address >> 32, 0u) << "the case needs an image above 4 GB";
        const std::vector<u8> before = c.Bytes;
        log_recorder log;
        const bool rebased = RebasePointers(c.Root, image, c.Bytes.size(), address, true);
        // Runs only when the image was wrongly accepted, to report what a reader of the rebased
        // tree would meet. The expectation after it fails in that case as well.
        if (rebased) {
            // What the rebaser accepted, the dump walks within the image.
            std::string text, error;
            const memory_ranges ranges = memory_ranges::ForImage(image, c.Bytes.size(), c.Root);
            EXPECT_TRUE(DumpMarrowTreeInRanges(variant{c.Root, image}, ranges, &text, &error))
                << c.What << ": " << error;
        }
        EXPECT_FALSE(rebased) << c.What;
        EXPECT_EQ(c.Bytes, before) << c.What;
        EXPECT_TRUE(log.HasPart("overlaps a count or a type definition")) << c.What << ": " << log.All();
    }
}

TEST(MarrowTreeConversionTest, RebasingRejectsOffsetsOutsideTheImageAndChangesNothing) {
    struct damage {
        const char* What;
        u64 At;
        u64 Value;
    };
    // Each entry breaks one value of an otherwise valid image. A node needs 56 bytes, so a
    // reference to 500 ends at 556, past 512. A reference to 401 would fit, ending at 457, and is
    // wrong only in its alignment. A thousand Int32 values from 128 would end at 4128, and two
    // pointers from 508 at 524.
    const damage cases[] = {
        {"reference past the end", offsetof(node, Next), 500},
        {"string without its end", offsetof(node, Name), 505},
        {"array past the end", offsetof(node, ValueCount), 1000},
        {"pointer array past the end", offsetof(node, Children), 508},
        {"definition past the end", offsetof(node, ExtraType), 490},
        {"child reference far away", raw_image::Child + offsetof(node, Next), u64(1) << 40},
        {"reference off its boundary", offsetof(node, Next), 401},
        {"array off its boundary", offsetof(node, Values), raw_image::Values + 2},
        {"definition's type off its boundary", raw_image::Definition + offsetof(data_type_definition, ReferenceType),
         raw_image::Definition + 90},
    };
    for (const damage& d : cases) {
        raw_image image;
        // Fills the last seven bytes with letters, so the string at 505 runs to the end of the
        // image without a terminator. No valid part of the image reaches that far.
        std::fill(image.Bytes.begin() + 505, image.Bytes.end(), u8('x'));
        if (d.At == offsetof(node, ValueCount)) {
            // The count is a 4-byte field. An 8-byte write would also change the low half of the
            // Values pointer behind it, and the case would have two faults.
            image.Put<s32>(d.At, s32(d.Value));
        } else {
            image.Put<u64>(d.At, d.Value);
        }
        std::vector<u8> before = image.Bytes;
        log_recorder log;
        EXPECT_FALSE(RebasePointers(NodeType, image.Bytes.data(), image.Bytes.size(),
                                    reinterpret_cast<std::uintptr_t>(image.Bytes.data()), true))
            << d.What;
        // All offsets have to be checked before any is written, so a fault found late, such as the
        // one in the child, leaves the earlier slots untouched as well.
        EXPECT_EQ(image.Bytes, before) << d.What;
        EXPECT_TRUE(log.HasPart("RebasePointers")) << d.What;
    }
}

}  // namespace

namespace {

// Damaged old-layout files: loading may fail, and converting what loads must
// never read outside the file's sections (ASan watches every block).
TEST(MarrowTreeConversionTest, MutatedOldLayoutFilesConvertOrFailCleanly) {
    tree_builder builder;
    void* skeleton = builder.New(SkeletonType);
    builder.SetString(SkeletonType, skeleton, "Name", "hips");
    void* skeletons = builder.NewPointerArray(2);
    tree_builder::SetSlot(skeletons, 0, skeleton);
    tree_builder::SetSlot(skeletons, 1, skeleton);
    void* tool = builder.New(old_file::ArtTool);
    builder.SetString(old_file::ArtTool, tool, "FromArtToolName", "Modeler");
    void* root = builder.New(old_file::Root);
    tree_builder::SetArray(old_file::Root, root, "Skeletons", 2, skeletons);
    tree_builder::SetReference(old_file::Root, root, "ArtToolInfo", tool);
    file_writer_options options;
    // The old tag sends the loaded files through the conversion in GetFileInfo, which is the code
    // these mutations are meant for.
    options.TypeTag = 0x80000020;
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(WriteMarrowFile(variant{old_file::Root, root}, options, &bytes, &error)) << error;
    log_callback previous;
    GetLogCallback(&previous);
    // Thousands of damaged files would flood the output with messages, so the callback is emptied
    // for the loop and restored after it.
    SetLogCallback(log_callback{nullptr, nullptr});
    // A fixed seed gives the same mutations in every run, so a failure can be repeated.
    std::mt19937 rng(21);
    u32 converted = 0;
    for (u32 run = 0; run < 3000; ++run) {
        std::vector<u8> damaged = bytes;
        for (u32 m = 1 + rng() % 4; m > 0; --m) {
            // The first 104 bytes, up to the section array, stay whole; damage goes to the section
            // records and everything behind them. One to four places are hit per file.
            std::size_t at = 104 + rng() % (damaged.size() - 104);
            // Half of the hits replace the byte, the other half flip a single bit, which keeps a
            // value close to the valid one and more likely to get past the first checks.
            damaged[at] = rng() % 2 ? u8(rng()) : u8(damaged[at] ^ (1u << (rng() % 8)));
        }
        marrow::file* file = marrow_test::Load(damaged);
        if (file) {
            // A null result is fine here, as is a converted tree; the count just records how many
            // files got that far.
            converted += GetFileInfo(file) != nullptr;
            FreeFile(file);
        }
    }
    SetLogCallback(previous);
    // If no damaged file had converted, the loop would have exercised nothing but the refusals.
    EXPECT_GT(converted, 0u);
}

TEST(MarrowTreeConversionTest, MutatedRawImagesRebaseOrFailCleanly) {
    std::mt19937 rng(8);
    log_callback previous;
    GetLogCallback(&previous);
    SetLogCallback(log_callback{nullptr, nullptr});
    u32 rejected = 0;
    for (u32 run = 0; run < 3000; ++run) {
        raw_image image;
        for (u32 m = 1 + rng() % 4; m > 0; --m) {
            // Offsets below 300 cover the nodes, arrays, definition and extra object, but not the
            // strings, so the damage falls on counts, offsets and types.
            image.Bytes[rng() % 300] = u8(rng());
        }
        std::vector<u8> before = image.Bytes;
        bool ok = RebasePointers(NodeType, image.Bytes.data(), image.Bytes.size(), 0x10000, true);
        if (!ok) {
            ++rejected;
            // ASSERT ends the test at the first image that was refused and yet changed. Accepted
            // images have no expected content; for them the run itself, without a bad access, is
            // the test.
            ASSERT_EQ(image.Bytes, before);
        }
    }
    SetLogCallback(previous);
    // Makes sure that some mutations really led to a refusal, or the comparison above would not
    // have run at all.
    EXPECT_GT(rejected, 0u);
}

}  // namespace
