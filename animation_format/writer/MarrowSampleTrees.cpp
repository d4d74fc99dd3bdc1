/*
 * Builds small object trees in memory, chosen by name, as input for the file writer. The type
 * tables describe the layout, and the build functions allocate blocks through the tree's builder,
 * fill members by name and finish by setting Root to a type and object pair. BuildSampleTree picks
 * the build function, and ApplySampleLayout then carries the tree's section wishes into the writer
 * options. It has to run before the file is written, because the writer asks SectionFor where each
 * block goes.
 */
#include "animation_format/writer/MarrowSampleTrees.h"

#include <algorithm>
#include <cstring>

namespace marrow {
namespace sample {

// Three 4-byte floats, 12 bytes in all; BuildSample relies on that size when it steps from one
// inline point to the next.
const data_type_definition PointType[] = {
    DefineMember(Real32Member, "X"), DefineMember(Real32Member, "Y"), DefineMember(Real32Member, "Z"),
    EndOfDefinition()};
const data_type_definition WeightType[] = {
    DefineMember(UInt16Member, "Bone"), DefineMember(NormalUInt16Member, "Amount"), EndOfDefinition()};
const data_type_definition TagType[] = {DefineMember(UInt8Member, "Code", nullptr, 4), EndOfDefinition()};
// Mixes 4-byte, 2-byte and 1-byte members, 29 bytes before any padding, so code that walks
// vertices takes its stride from GetTotalObjectSize.
const data_type_definition VertexType[] = {
    DefineMember(Real32Member, "Position", nullptr, 3), DefineMember(Int16Member, "Normal", nullptr, 3),
    DefineMember(BinormalInt16Member, "Tangent"),       DefineMember(UInt8Member, "Color", nullptr, 4),
    DefineMember(Real16Member, "UV", nullptr, 2),       DefineMember(NormalUInt8Member, "Alpha"),
    EndOfDefinition()};
const data_type_definition IndexType[] = {DefineMember(UInt16Member, "Value"), EndOfDefinition()};
// Parent names the table being defined, which works because only its address is needed here; bones
// can thus point to bones.
const data_type_definition BoneType[] = {
    DefineMember(StringMember, "Name"),
    DefineMember(Int32Member, "ParentIndex"),
    DefineMember(TransformMember, "LocalTransform"),
    DefineMember(ReferenceMember, "Parent", BoneType),
    DefineMember(Real32Member, "InverseWorld", nullptr, 16),
    EndOfDefinition()};
// The two arrays differ in shape: Bones points to consecutive bone objects, Roots to a list of
// pointers to bones.
const data_type_definition SkeletonType[] = {
    DefineMember(StringMember, "Name"), DefineMember(ReferenceToArrayMember, "Bones", BoneType),
    DefineMember(ArrayOfReferencesMember, "Roots", BoneType), EndOfDefinition()};
const data_type_definition BoxType[] = {
    DefineMember(InlineMember, "Min", PointType), DefineMember(InlineMember, "Max", PointType), EndOfDefinition()};
const data_type_definition MeshType[] = {
    DefineMember(StringMember, "Name"),
    DefineMember(ReferenceToArrayMember, "Vertices", VertexType),
    DefineMember(ReferenceToArrayMember, "Indices", IndexType),
    DefineMember(ReferenceToArrayMember, "Weights", WeightType),
    DefineMember(ReferenceToArrayMember, "Tags", TagType),
    DefineMember(ReferenceMember, "Skeleton", SkeletonType),
    DefineMember(InlineMember, "Bounds", BoxType),
    DefineMember(Int8Member, "Flags", nullptr, 3),
    DefineMember(BinormalInt8Member, "Direction", nullptr, 3),
    DefineMember(UInt8Member, "Level"),
    DefineMember(Int16Member, "Priority"),
    DefineMember(ReferenceMember, "FirstBone", BoneType),
    EndOfDefinition()};
const data_type_definition PropertyType[] = {
    DefineMember(StringMember, "Key"), DefineMember(Int32Member, "Value"), EndOfDefinition()};
// BuildSample leaves Missing, Reserved, Comment and Nothing untouched, so those members keep the
// state New gave them.
const data_type_definition FileType[] = {
    DefineMember(StringMember, "Name"),
    DefineMember(UInt32Member, "Revision"),
    DefineMember(ReferenceMember, "Skeleton", SkeletonType),
    DefineMember(ArrayOfReferencesMember, "Meshes", MeshType),
    DefineMember(VariantReferenceMember, "Extra"),
    DefineMember(ReferenceToVariantArrayMember, "Properties"),
    DefineMember(ReferenceMember, "Missing", PointType),
    DefineMember(EmptyReferenceMember, "Reserved"),
    DefineMember(StringMember, "Comment"),
    DefineMember(ReferenceToArrayMember, "Nothing", PointType),
    DefineMember(InlineMember, "Origin", PointType, 2),
    DefineMember(TransformMember, "Placement"),
    DefineMember(UInt32Member, "Checksum"),
    EndOfDefinition()};
const data_type_definition MinimalType[] = {DefineMember(Int32Member, "Answer"), EndOfDefinition()};

}  // namespace sample

// The trainer sample lives in MarrowAnimationSamples.cpp; its header is not
// included here because both files name their own sample record types alike.
void BuildTrainerSample(sample_tree& Tree);

namespace {

using namespace sample;

// Works from the leaves up: bones, skeleton, tags, meshes, extras and then the root, so each
// pointer is set once its target exists.
void BuildSample(sample_tree& Tree) {
    tree_builder& b = Tree.Builder;
    Tree.SectionCount = StandardSectionCount;
    Tree.SplitSections = true;

    // One block of three bones, so a bone's address is the block's start plus its index times
    // boneSize.
    auto* bones = static_cast<u8*>(b.New(sample::BoneType, 3));
    const s32 boneSize = GetTotalObjectSize(sample::BoneType);
    const char* boneNames[3] = {"root", "spine", "head"};
    for (s32 i = 0; i < 3; ++i) {
        u8* bone = bones + i * boneSize;
        b.SetString(sample::BoneType, bone, "Name", boneNames[i]);
        // Gives -1, 0 and 1: the first bone has no parent and each later one hangs from the bone
        // before it.
        tree_builder::Set<s32>(sample::BoneType, bone, "ParentIndex", i - 1);
        transform local{};
        local.Flags = HasPosition | HasOrientation;
        local.Position[1] = 0.25f * float(i);
        // Sine and cosine of 22.5 degrees, so the four orientation values have length 1.
        local.Orientation[2] = 0.38268343f;
        local.Orientation[3] = 0.92387953f;
        // Flags does not announce a scale, yet the matrix is still filled as identity rather than
        // left at zero.
        local.ScaleShear[0][0] = local.ScaleShear[1][1] = local.ScaleShear[2][2] = 1.0f;
        tree_builder::Set(sample::BoneType, bone, "LocalTransform", local);
        if (i > 0) {
            tree_builder::SetReference(sample::BoneType, bone, "Parent", bones + (i - 1) * boneSize);
        }
        for (s32 k = 0; k < 16; ++k) {
            // Indices 0, 5, 10 and 15 form the diagonal of ones. The others depend on the bone, so
            // bone 1 gets 0.2 at index 3.
            tree_builder::Set<f32>(sample::BoneType, bone, "InverseWorld", k % 5 == 0 ? 1.0f : 0.1f * float(k - i), k);
        }
    }
    void* skeleton = b.New(sample::SkeletonType);
    b.SetString(sample::SkeletonType, skeleton, "Name", "Trainer \"A\"\\rig");
    tree_builder::SetArray(sample::SkeletonType, skeleton, "Bones", 3, bones);
    void* roots = b.NewPointerArray(2);
    tree_builder::SetSlot(roots, 0, bones);
    // A null entry still counts towards the array's length of 2, so readers of Roots must accept
    // empty slots.
    tree_builder::SetSlot(roots, 1, nullptr);
    tree_builder::SetArray(sample::SkeletonType, skeleton, "Roots", 2, roots);

    // Two elements of four one-byte codes, filled as eight consecutive bytes from 0x41 to 0x48.
    auto* tags = b.New(TagType, 2);
    for (s32 i = 0; i < 8; ++i) {
        static_cast<u8*>(tags)[i] = u8(0x41 + i);
    }
    void* meshes = b.NewPointerArray(2);
    for (s32 m = 0; m < 2; ++m) {
        // The first mesh gets 3 vertices and the second 4, so the two vertex arrays differ in
        // length.
        s32 vertexCount = 3 + m;
        auto* vertices = static_cast<u8*>(b.New(VertexType, vertexCount));
        const s32 vertexSize = GetTotalObjectSize(VertexType);
        for (s32 v = 0; v < vertexCount; ++v) {
            u8* vertex = vertices + v * vertexSize;
            for (s32 k = 0; k < 3; ++k) {
                tree_builder::Set<f32>(VertexType, vertex, "Position", float(v) * 1.5f - float(k) / 3.0f, k);
                // Stays within 16 bits: the highest value, for vertex 3 and component 2, is
                // -29765.
                tree_builder::Set<s16>(VertexType, vertex, "Normal", s16(-32767 + 1000 * v + k), k);
            }
            tree_builder::Set<s16>(VertexType, vertex, "Tangent", s16(12345 - v));
            for (s32 k = 0; k < 4; ++k) {
                tree_builder::Set<u8>(VertexType, vertex, "Color", u8(0x10 * v + k), k);
            }
            // Half floats are stored as their 16-bit patterns, hence the conversion first and the
            // u16 type for Set.
            tree_builder::Set<u16>(VertexType, vertex, "UV", Real32ToReal16(0.5f * float(v)), 0);
            tree_builder::Set<u16>(VertexType, vertex, "UV", Real32ToReal16(-0.125f - float(m)), 1);
            tree_builder::Set<u8>(VertexType, vertex, "Alpha", u8(255 - v));
        }
        auto* indices = static_cast<u8*>(b.New(IndexType, 5));
        for (s32 i = 0; i < 5; ++i) {
            // The remainder keeps each index below vertexCount: the first mesh gets 0, 1, 2, 0, 1
            // and the second 1, 0, 3, 2, 1.
            tree_builder::Set<u16>(IndexType, indices + i * 2, "Value", u16((i * 7 + m) % vertexCount));
        }
        auto* weights = static_cast<u8*>(b.New(WeightType, 2));
        for (s32 i = 0; i < 2; ++i) {
            tree_builder::Set<u16>(WeightType, weights + i * 4, "Bone", u16(i + m));
            // The two amounts, 0xBFFF and 0x4000, add up to 0xFFFF, the full range of a normalized
            // 16-bit value.
            tree_builder::Set<u16>(WeightType, weights + i * 4, "Amount", u16(i ? 0x4000 : 0xBFFF));
        }
        void* mesh = b.New(sample::MeshType);
        b.SetString(sample::MeshType, mesh, "Name", m == 0 ? "body" : "shadow");
        tree_builder::SetArray(sample::MeshType, mesh, "Vertices", vertexCount, vertices);
        tree_builder::SetArray(sample::MeshType, mesh, "Indices", 5, indices);
        tree_builder::SetArray(sample::MeshType, mesh, "Weights", 2, weights);
        tree_builder::SetArray(sample::MeshType, mesh, "Tags", 2, tags);  // shared by both meshes
        tree_builder::SetReference(sample::MeshType, mesh, "Skeleton", skeleton);
        // Bounds is stored inline, so this address lies within the mesh itself; Min starts at it
        // and Max 12 bytes later.
        u8* bounds = tree_builder::Member(sample::MeshType, mesh, "Bounds");
        for (s32 k = 0; k < 3; ++k) {
            tree_builder::Set<f32>(PointType, bounds, k == 0 ? "X" : k == 1 ? "Y" : "Z", -1.0f - float(k));
            tree_builder::Set<f32>(PointType, bounds + 12, k == 0 ? "X" : k == 1 ? "Y" : "Z", 1.0f / 3.0f + float(m));
        }
        for (s32 k = 0; k < 3; ++k) {
            // Flags become -1, 0, 1 for the first mesh and -127, -126, -125 for the second;
            // Direction is 127, 0, -127 for both.
            tree_builder::Set<s8>(sample::MeshType, mesh, "Flags", s8(k - 1 - 126 * m), k);
            tree_builder::Set<s8>(sample::MeshType, mesh, "Direction", s8(127 - 127 * k), k);
        }
        tree_builder::Set<u8>(sample::MeshType, mesh, "Level", u8(200 + m));
        tree_builder::Set<s16>(sample::MeshType, mesh, "Priority", s16(-300 + m));
        // Points at the second bone, inside the block that the skeleton's Bones refers to, so this
        // target is not the start of an allocation.
        tree_builder::SetReference(sample::MeshType, mesh, "FirstBone", bones + boneSize);
        tree_builder::SetSlot(meshes, m, mesh);
    }

    void* extra = b.New(PointType);
    tree_builder::Set<f32>(PointType, extra, "X", 3.14159265f);
    // Negative zero equals zero when compared as a float but has a different bit pattern, so only
    // a bitwise copy check tells them apart.
    tree_builder::Set<f32>(PointType, extra, "Y", -0.0f);
    tree_builder::Set<f32>(PointType, extra, "Z", 1e-30f);
    auto* properties = static_cast<u8*>(b.New(PropertyType, 2));
    b.SetString(PropertyType, properties, "Key", "tempo");
    tree_builder::Set<s32>(PropertyType, properties, "Value", 128);
    b.SetString(PropertyType, properties + GetTotalObjectSize(PropertyType), "Key", "tab\there");
    // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit in an int
    // literal.
    tree_builder::Set<s32>(PropertyType, properties + GetTotalObjectSize(PropertyType), "Value", -2147483647 - 1);

    void* root = b.New(FileType);
    b.SetString(FileType, root, "Name", "sample");
    tree_builder::Set<u32>(FileType, root, "Revision", 0xDEADBEEF);
    tree_builder::SetReference(FileType, root, "Skeleton", skeleton);
    tree_builder::SetArray(FileType, root, "Meshes", 2, meshes);
    // The member declares no type of its own, so the type is passed along with the pointer.
    tree_builder::SetVariant(FileType, root, "Extra", PointType, extra);
    tree_builder::SetVariantArray(FileType, root, "Properties", PropertyType, 2, properties);
    u8* origin = tree_builder::Member(FileType, root, "Origin");
    // Runs through both inline points as six consecutive floats, from 0 to 2.5 in steps of 0.5.
    for (s32 k = 0; k < 6; ++k) {
        f32 value = float(k) * 0.5f;
        std::memcpy(origin + 4 * k, &value, 4);
    }
    transform placement{};
    // Only the scale and shear part is announced; position stays zero and the orientation is the
    // identity.
    placement.Flags = HasScaleShear;
    placement.Orientation[3] = 1.0f;
    placement.ScaleShear[0][0] = 2.0f;
    placement.ScaleShear[1][1] = 0.5f;
    placement.ScaleShear[2][2] = 1.0f;
    placement.ScaleShear[0][1] = 0.1f;
    tree_builder::Set(FileType, root, "Placement", placement);
    // Four different bytes, so a wrong byte order shows up in the stored value.
    tree_builder::Set<u32>(FileType, root, "Checksum", 0x01020304);
    Tree.Root = variant{FileType, root};
}

// Leaves SectionCount and SplitSections at the tree's defaults and has no references, just one
// object with one integer.
void BuildMinimal(sample_tree& Tree) {
    void* root = Tree.Builder.New(MinimalType);
    tree_builder::Set<s32>(MinimalType, root, "Answer", 42);
    Tree.Root = variant{MinimalType, root};
}

}  // namespace

// The list is built once and returned by reference. Each name needs a matching branch in
// BuildSampleTree.
const std::vector<std::string>& SampleTreeNames() {
    static const std::vector<std::string> names = {"sample", "minimal", "trainer"};
    return names;
}

// Names are matched exactly, including case; an unknown one yields null, and the caller owns the
// tree otherwise.
std::unique_ptr<sample_tree> BuildSampleTree(const std::string& Name) {
    auto tree = std::make_unique<sample_tree>();
    if (Name == "sample") {
        BuildSample(*tree);
    } else if (Name == "minimal") {
        BuildMinimal(*tree);
    } else if (Name == "trainer") {
        BuildTrainerSample(*tree);
    } else {
        return nullptr;
    }
    return tree;
}

// Raises the section count but does not lower a larger one already set. SectionFor is replaced
// only for trees that ask for split sections. The hook captures nothing, so it does not depend on
// the tree's lifetime.
void ApplySampleLayout(const sample_tree& Tree, file_writer_options* Options) {
    Options->SectionCount = std::max(Options->SectionCount, Tree.SectionCount);
    if (Tree.SplitSections) {
        Options->SectionFor = [](const stored_block_query& Query) -> u32 {
            // Types are recognized by the address of their table, so a different table with the
            // same members would not match.
            if (Query.Kind == stored_block_kind::Object && Query.Type == VertexType) {
                return StandardRigidVertexSection;
            }
            if (Query.Kind == stored_block_kind::Object && Query.Type == IndexType) {
                return StandardRigidIndexSection;
            }
            // Type definitions go to the main section whichever block first refers to them, rather
            // than following their referrer.
            if (Query.Kind == stored_block_kind::TypeDefinition) {
                return StandardMainSection;
            }
            // Strings of vertex or index sections go back to the main section.
            return Query.ReferrerSection == StandardRigidVertexSection ||
                           Query.ReferrerSection == StandardRigidIndexSection
                       ? u32(StandardMainSection)
                       : Query.ReferrerSection;
        };
    }
}

}  // namespace marrow
