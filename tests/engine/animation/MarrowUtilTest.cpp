// Layout tables, vertex conversion into big-endian memory and display lists,
// each against bytes worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "base/math/Matrix4.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/CommandBufferImpl.h"
#include "engine/device/VertexBuffer.h"
#include "engine/render/Transformation.h"

using namespace marrow;
using Usage = AttributeDescription::Usage;

namespace {

// Checks the path from stored marrow data to engine objects in the order the conversion takes it:
// member types and names are looked up in tables, the tables give a vertex layout, the layout
// drives the filling of vertex buffers and display lists. Transforms follow as a separate subject.
// Init runs before each test, but the tables last for the whole process and keep names that
// lookups add, so a test that needs an unknown name must make a fresh one. Small helpers build
// meshes and layouts and copy finished buffers out as bytes for comparison.
class MarrowUtilTest : public ::testing::Test {
protected:
    void SetUp() override { MarrowUtil::Init(); }
};

// Returns a copy, because the locked pointer may not be used after Unlock. half chooses which of
// the two copies of a double-buffered buffer is read.
std::vector<u8> Locked(VertexBuffer& vb, unsigned half) {
    VertexBufferImpl* impl = vb.GetBuffer(half);
    impl->Lock(0, impl->GetByteSize(), VERTEX_BUFFER_LOCK_READ);
    std::vector<u8> out(impl->GetLockedData(), impl->GetLockedData() + impl->GetLockedSize());
    impl->Unlock();
    return out;
}

// Hand-made mesh: four vertices, 16- or 32-bit indices {0 1 2, 2 1 3, 3 3 0}
// in three groups of one triangle.
struct HandMesh {
    const data_type_definition type[2] = {DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};
    f32 positions[12] = {};
    marrow_vertex_data vertices{};
    // The third triangle, 3 3 0, repeats a vertex on purpose. It is written like the others and
    // not dropped.
    s16 indices16[9] = {0, 1, 2, 2, 1, 3, 3, 3, 0};
    s32 indices32[9] = {0, 1, 2, 2, 1, 3, 3, 3, 0};
    // The last two numbers are the first triangle and the triangle count. Group 1 starts at
    // triangle 1, which is index 3, and so covers 2 1 3.
    tri_material_group groups[3] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}};
    tri_topology topology{};
    marrow_mesh mesh{};
    // The mesh points at members of this same object, so a HandMesh must stay where it was built;
    // a copy would still point into the original. Just one of the two index arrays is connected,
    // and the other count stays zero.
    explicit HandMesh(bool wide) {
        vertices.VertexType = type;
        vertices.VertexCount = 4;
        vertices.Vertices = positions;
        topology.GroupCount = 3;
        topology.Groups = groups;
        if (wide) {
            topology.IndexCount = 9;
            topology.Indices = indices32;
        } else {
            topology.Index16Count = 9;
            topology.Indices16 = indices16;
        }
        mesh.Name = const_cast<char*>("hand");
        mesh.PrimaryVertexData = &vertices;
        mesh.PrimaryTopology = &topology;
    }
};

VertexDescription Layout(std::initializer_list<AttributeDescription> attributes) {
    VertexDescription d;
    for (const AttributeDescription& a : attributes) d.Add(a);
    return d;
}

// After the type come the component count and the usage index. These constants all use index 0.
const AttributeDescription kPosition(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0);
const AttributeDescription kNormal(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0);
const AttributeDescription kNbt(Usage::USAGE_NBT, AttributeDescription::TYPE_FLOAT32, 3, 0, 0);
const AttributeDescription kUv(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0);

// Copies the bytes, so that the result can still be examined after the list is deleted.
std::vector<u8> ListBytes(CommandBuffer* list) {
    const CommandBufferImpl* impl = list->GetImpl();
    return std::vector<u8>(impl->GetData(), impl->GetData() + impl->GetSize());
}

}  // namespace

TEST_F(MarrowUtilTest, MemberTypeTableAndItsInverse) {
    const struct {
        member_type member;
        s32 type;
        u32 size;
    } rows[] = {{Real32Member, 0, 4},       {Int8Member, 2, 1},    {UInt8Member, 1, 1},
                {BinormalInt8Member, 2, 1}, {NormalUInt8Member, 1, 1}, {Int16Member, 4, 2},
                {UInt16Member, 3, 2},       {BinormalInt16Member, 4, 2}, {NormalUInt16Member, 3, 2},
                {Int32Member, 6, 4},        {UInt32Member, 5, 4},  {Real16Member, 0, 2}};
    for (const auto& row : rows) {
        const MarrowUtil::TypeAndSize got = MarrowUtil::LookupMemberType(row.member);
        EXPECT_EQ(s32(got.first), row.type) << row.member;
        EXPECT_EQ(got.second, row.size) << row.member;
    }
    const member_type inverse[] = {Real32Member, UInt8Member, Int8Member, UInt16Member,
                                   Int16Member,  UInt32Member, Int32Member};
    // Several members map to one type, so the way back has to choose: type 0 gives Real32Member
    // and not Real16Member, type 2 gives Int8Member and not BinormalInt8Member.
    for (s32 t = 0; t < 7; ++t) EXPECT_EQ(MarrowUtil::GetMemberType(AttributeDescription::Type(t)), inverse[t]) << t;
    // A type outside the table gives EmptyReferenceMember instead of some neighbouring entry.
    EXPECT_EQ(MarrowUtil::GetMemberType(AttributeDescription::Type(9)), EmptyReferenceMember);
}

// Looking up a member type the table lacks answers {0, 0} and changes
// nothing: the reverse lookup of a later vertex layout (float: Real32)
// stays as it was.
TEST_F(MarrowUtilTest, LookupsOfUnknownEntriesLeaveTheTablesAlone) {
    for (member_type unknown : {ReferenceMember, StringMember, VariantReferenceMember}) {
        const MarrowUtil::TypeAndSize got = MarrowUtil::LookupMemberType(unknown);
        EXPECT_EQ(s32(got.first), 0) << unknown;
        EXPECT_EQ(got.second, 0u) << unknown;
    }
    // A vertex buffer over a type with an unknown member looks up its size.
    const data_type_definition type[] = {DefineMember(StringMember, "Name"),
                                         DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};
    // Eight bytes for the string pointer and twelve for the three floats.
    std::vector<u8> stored(8 + 12, 0);
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 1;
    data.Vertices = stored.data();
    // The buffer itself is not examined. Creating it runs the size lookup on the unknown member,
    // and the question is what that leaves in the table.
    MarrowUtil::CreateVertexBuffer(&data, false)->RemoveReference();
    // The unknown member's answer also carries type 0. Had the lookup stored it, the reverse
    // search for type 0 could find that entry before Real32Member.
    EXPECT_EQ(MarrowUtil::GetMemberType(AttributeDescription::Type(0)), Real32Member);
}

TEST_F(MarrowUtilTest, NameTableAndFirstNameInKeyOrder) {
    const struct {
        const char* name;
        s32 usage;
        u32 index;
    } rows[] = {{"Position", 9, 0},      {"Normal", 10, 0},      {"Binormal", 25, 0},   {"Tangent", 25, 0},
                {"TangentBinormalCross", -1, 0}, {"BoneWeights", -3, 0}, {"BoneIndices", -2, 0},
                {"DiffuseColor0", 11, 0}, {"DiffuseColor1", 11, 1}, {"SpecularColor", -1, 0},
                {"TextureCoordinates0", 13, 0}, {"TextureCoordinates7", 13, 7}, {"VertexMorphCurve", -1, 0}};
    for (const auto& row : rows) {
        // "Binormal" and "Tangent" share usage 25. Names without a vertex slot get a negative
        // usage, with bone weights and bone indices kept apart from the general -1.
        const MarrowUtil::UsageAndIndex got = MarrowUtil::LookupUsage(String(row.name));
        EXPECT_EQ(s32(got.first), row.usage) << row.name;
        EXPECT_EQ(got.second, row.index) << row.name;
    }
    // Two names have this usage, and the one that sorts first is the answer. The same rule picks
    // "SpecularColor" below, ahead of "TangentBinormalCross" and "VertexMorphCurve".
    EXPECT_STREQ(MarrowUtil::GetDataTypeName({Usage::USAGE_NBT, 0}).c_str(), "Binormal");
    EXPECT_STREQ(MarrowUtil::GetDataTypeName({Usage::USAGE_NONE, 0}).c_str(), "SpecularColor");
    EXPECT_STREQ(MarrowUtil::GetDataTypeName({Usage::USAGE_TEXCOORD, 5}).c_str(), "TextureCoordinates5");
    // There is no name for colour 7, and the answer is an empty string.
    EXPECT_STREQ(MarrowUtil::GetDataTypeName({Usage::USAGE_COLOR, 7}).c_str(), "");
}

TEST_F(MarrowUtilTest, VertexDescriptionWithFractionMarkersAndUnknownNames) {
    // The tables keep what lookups add for the process's life: each repeat
    // needs a name never seen.
    static int repeat = 0;
    // With a fixed name, the check below that the name is still unknown would fail when gtest
    // repeats the test in one process.
    const std::string unknown = "Wobble" + std::to_string(17 + repeat++);
    // The entry after EndOfDefinition is there to be ignored: reading past the end marker would
    // give a fifth attribute.
    const data_type_definition type[] = {DefineMember(Int16Member, "Position~f8", nullptr, 3),
                                         DefineMember(Real16Member, "Normal", nullptr, 3),
                                         DefineMember(UInt8Member, unknown.c_str(), nullptr, 2),
                                         DefineMember(Real32Member, "TextureCoordinates1~F4", nullptr, 2),
                                         EndOfDefinition(),
                                         DefineMember(Real32Member, "Never", nullptr, 1)};
    EXPECT_FALSE(MarrowUtil::HasUsageName(String(unknown.c_str())));
    VertexDescription d;
    MarrowUtil::CreateVertexDescription(d, type);
    ASSERT_EQ(d.GetAttributeCount(), 4u);
    // First row: "Position~f8" with three Int16 components gives usage 9, type 4, count 3 and 8
    // fraction bits. Third row: the unknown name gets usage 0 but keeps its type and count.
    const struct {
        s32 usage, type;
        u32 count, index, fraction;
    } expected[] = {{9, 4, 3, 0, 8}, {10, 0, 3, 0, 0}, {0, 1, 2, 0, 0}, {13, 0, 2, 1, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const AttributeDescription& a = d.GetAttribute(i);
        EXPECT_EQ(a.usage, expected[i].usage) << i;
        EXPECT_EQ(a.type, expected[i].type) << i;
        EXPECT_EQ(a.count, expected[i].count) << i;
        EXPECT_EQ(a.usageIndex, expected[i].index) << i;
        // "~F" strips the name (any case) but carries no fraction (case-sensitive search).
        EXPECT_EQ(a.fractionBits, expected[i].fraction) << i;
    }
    // Building the description has added the unknown name to the table, which is why HasUsageName
    // now answers differently.
    EXPECT_TRUE(MarrowUtil::HasUsageName(String(unknown.c_str())));

    String name("Normal~F12");
    // Cuts the string in place from the marker on. A name without a marker, as below, is left as
    // it was.
    MarrowUtil::StripFractionPart(name);
    EXPECT_STREQ(name.c_str(), "Normal");
    String plain("Plain");
    MarrowUtil::StripFractionPart(plain);
    EXPECT_STREQ(plain.c_str(), "Plain");
}

TEST_F(MarrowUtilTest, StrideOffsetsAndDefinitionFromLayout) {
    const data_type_definition type[] = {
        DefineMember(Real32Member, "Position", nullptr, 3), DefineMember(Real16Member, "Normal~f3", nullptr, 3),
        DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
        DefineMember(Real32Member, "TextureCoordinates0", nullptr, 2), EndOfDefinition()};
    EXPECT_EQ(MarrowUtil::GetStrideDTD(type), 12u + 6u + 4u + 8u);
    EXPECT_EQ(MarrowUtil::GetDataTypeOffsetDTD(type, "Position"), 0u);
    // The member is stored as "Normal~f3", so the search has to compare names without the marker.
    EXPECT_EQ(MarrowUtil::GetDataTypeOffsetDTD(type, "Normal"), 12u);
    EXPECT_EQ(MarrowUtil::GetDataTypeOffsetDTD(type, "BoneWeights"), 18u);
    EXPECT_EQ(MarrowUtil::GetDataTypeOffsetDTD(type, "TextureCoordinates0"), 22u);
    // An absent name gives 0, the same as the first member. A caller who needs to tell them apart
    // must check for the name separately.
    EXPECT_EQ(MarrowUtil::GetDataTypeOffsetDTD(type, "Absent"), 0u);
    const data_type_definition empty[] = {EndOfDefinition()};
    EXPECT_EQ(MarrowUtil::GetStrideDTD(empty), 0u);

    const VertexDescription layout = Layout(
        {kPosition, AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 1, 0), kUv});
    // Goes the other way, from an engine layout to a marrow type. The array is allocated for the
    // caller, who releases it with delete[], and ends with an EndMember entry whose name is null.
    data_type_definition* made = MarrowUtil::CreateMarrowDataTypeDefinition(layout);
    EXPECT_EQ(made[0].Type, Real32Member);
    EXPECT_STREQ(made[0].Name, "Position");
    EXPECT_EQ(made[0].ArrayWidth, 3);
    EXPECT_EQ(made[1].Type, UInt8Member);
    // The name is put together from usage and index, so colour with index 1 becomes
    // "DiffuseColor1".
    EXPECT_STREQ(made[1].Name, "DiffuseColor1");
    EXPECT_EQ(made[1].ArrayWidth, 4);
    EXPECT_STREQ(made[2].Name, "TextureCoordinates0");
    EXPECT_EQ(made[3].Type, EndMember);
    EXPECT_EQ(made[3].Name, nullptr);
    EXPECT_EQ(MarrowUtil::GetStrideDTD(made), 12u + 4u + 8u);
    delete[] made;
}

// Stored vertices in host order: float position, half normal, bone weights,
// 16-bit fixed-point coordinates. The buffer holds position, the normal
// widened to floats and the coordinates, all big-endian; the bones are gone.
TEST_F(MarrowUtilTest, VertexBufferConvertsEachComponentToBigEndian) {
    const data_type_definition type[] = {
        DefineMember(Real32Member, "Position", nullptr, 3), DefineMember(Real16Member, "Normal", nullptr, 3),
        DefineMember(NormalUInt8Member, "BoneWeights", nullptr, 4),
        DefineMember(Int16Member, "TextureCoordinates0~f8", nullptr, 2), EndOfDefinition()};
    // 12 bytes of position, 6 of half floats, 4 of weights and 4 of coordinates make 26. The
    // members follow each other without padding.
    u8 stored[2][26] = {};
    const f32 position[2][3] = {{1.0f, -2.0f, 0.5f}, {3.0f, 0.0f, -1.0f}};
    const u16 normal[2][3] = {{0x3C00, 0xBC00, 0x3800}, {0x0000, 0x4000, 0x3C00}};  // 1 -1 0.5, 0 2 1
    // With 8 fraction bits 0x0180 means 1.5. The numbers are passed on as integers and the
    // fraction goes into the attribute, so the expected bytes are 01 80 and not those of a float.
    const s16 uv[2][2] = {{0x0180, -2}, {0x7FFF, 0}};
    for (int v = 0; v < 2; ++v) {
        std::memcpy(stored[v], position[v], 12);
        std::memcpy(stored[v] + 12, normal[v], 6);
        // The weights get a value that occurs nowhere else as a pair of equal bytes, so weights
        // copied by mistake would show in the result.
        std::memset(stored[v] + 18, 0x7F, 4);
        std::memcpy(stored[v] + 22, uv[v], 4);
    }
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 2;
    data.Vertices = stored;
    VertexBuffer* vb = MarrowUtil::CreateVertexBuffer(&data, true);
    ASSERT_EQ(vb->GetDescription().GetAttributeCount(), 3u);
    // Stored 26 bytes become 28: the normal grows from 6 to 12 and the 4 bytes of weights fall
    // away.
    EXPECT_EQ(vb->GetVertexSize(), 12u + 12u + 4u);
    // One line for each attribute, highest byte first: 1.0 is 0x3F800000 and -2.0 is 0xC0000000.
    const std::vector<u8> expected = {
        0x3F, 0x80, 0, 0, 0xC0, 0x00, 0, 0, 0x3F, 0x00, 0, 0,  // 1 -2 0.5
        0x3F, 0x80, 0, 0, 0xBF, 0x80, 0, 0, 0x3F, 0x00, 0, 0,  // 1 -1 0.5
        0x01, 0x80, 0xFF, 0xFE,                                // 0x0180 -2
        0x40, 0x40, 0, 0, 0x00, 0x00, 0, 0, 0xBF, 0x80, 0, 0,  // 3 0 -1
        0x00, 0x00, 0, 0, 0x40, 0x00, 0, 0, 0x3F, 0x80, 0, 0,  // 0 2 1
        0x7F, 0xFF, 0x00, 0x00};
    EXPECT_EQ(Locked(*vb, 0), expected);
    // A double-buffered buffer is filled in both halves, so switching between them before the
    // first update shows the same vertices.
    EXPECT_EQ(Locked(*vb, 1), expected);  // both halves
    EXPECT_EQ(vb->GetDescription().GetAttribute(2).fractionBits, 8u);
    vb->RemoveReference();
}

// Tangent and binormal both map to usage 25: the first such attribute is
// filled from "Binormal", the second stays as allocated; a 3-byte colour is
// not filled either.
TEST_F(MarrowUtilTest, RepeatedUsageAndOddSizesAreNotFilled) {
    const data_type_definition type[] = {DefineMember(Real32Member, "Tangent", nullptr, 3),
                                         DefineMember(Real32Member, "Binormal", nullptr, 3),
                                         DefineMember(UInt8Member, "DiffuseColor0", nullptr, 3), EndOfDefinition()};
    u8 stored[27];
    const f32 tangent[3] = {1, 2, 3}, binormal[3] = {4, 5, 6};
    std::memcpy(stored, tangent, 12);
    std::memcpy(stored + 12, binormal, 12);
    stored[24] = 10, stored[25] = 20, stored[26] = 30;
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 1;
    data.Vertices = stored;
    VertexBuffer* vb = MarrowUtil::CreateVertexBuffer(&data, false);
    // Attributes that are not filled still take their place: 12 + 12 + 3.
    ASSERT_EQ(vb->GetVertexSize(), 27u);
    const std::vector<u8> bytes = Locked(*vb, 0);
    const std::vector<u8> first(bytes.begin(), bytes.begin() + 12);
    // 4, 5 and 6 as big-endian floats. The usage is turned back into a name to find the source,
    // and for usage 25 that name is "Binormal", so the binormal lands in the place laid out for
    // the tangent.
    EXPECT_EQ(first, std::vector<u8>({0x40, 0x80, 0, 0, 0x40, 0xA0, 0, 0, 0x40, 0xC0, 0, 0}));
    // The unfilled bytes have no defined value. The test can therefore just say what they are not.
    EXPECT_NE(std::vector<u8>(bytes.begin() + 12, bytes.begin() + 24), first);
    EXPECT_NE(std::vector<u8>(bytes.begin() + 24, bytes.begin() + 27), std::vector<u8>({10, 20, 30}));
    vb->RemoveReference();
}

TEST_F(MarrowUtilTest, DisplayListBytes) {
    const struct {
        bool wide;
        u32 group;
        VertexDescription layout;
        // The whole list, including the zeros that fill it up to a multiple of 32 bytes. After the
        // first byte come the 16-bit vertex count and then 16-bit indices, one for each attribute
        // slot of each vertex.
        std::vector<u8> bytes;
    } cases[] = {
        // 3 + 2 x 3 x 2 = 15 -> 32 bytes; group 1 is 2 1 3.
        {false, 1, Layout({kPosition, kNormal}),
         {0x90, 0, 3, 0, 2, 0, 2, 0, 1, 0, 1, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 32-bit indices size the list for 4 bytes each: 3 + 4 x 3 x 3 = 39 -> 64.
        {true, 2, Layout({kPosition, kNormal, kUv}),
         {0x90, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Normal, tangent and binormal share the processor's one normal slot:
        // two indices per vertex, as for position and normal alone.
        {false, 1, Layout({kPosition, kNormal, kNbt, kNbt}),
         {0x90, 0, 3, 0, 2, 0, 2, 0, 1, 0, 1, 0, 3, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // One index per attribute the processor programs: the unprogrammed one has none.
        {false, 0, Layout({kPosition, AttributeDescription(Usage::USAGE_NONE, AttributeDescription::TYPE_FLOAT32, 1, 0, 0)}),
         {0x90, 0, 3, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        HandMesh hand(c.wide);
        CommandBuffer* list = MarrowUtil::CreateCommandBuffer(hand.mesh, c.group, c.layout);
        ASSERT_NE(list, nullptr);
        // In the case with 32-bit indices, 3 + 2 x 3 x 3 = 21 bytes are used although the list is
        // sized for 39. The indices are written in 16 bits either way.
        EXPECT_EQ(ListBytes(list), c.bytes) << "group " << c.group;
        // The list belongs to the caller and is released with delete; it is not reference-counted
        // like the vertex buffers.
        delete list;
    }
}

TEST_F(MarrowUtilTest, GroupsOneListCannotDrawGetNone) {
    const VertexDescription layout = Layout({kPosition});
    {
        HandMesh hand(false);
        // Position 4 lies in group 1, and with four vertices the highest valid index is 3.
        hand.indices16[4] = 4;  // of 4 vertices
        EXPECT_EQ(MarrowUtil::CreateCommandBuffer(hand.mesh, 1, layout), nullptr);
        // Just the requested group is checked, so a bad index in group 1 does not cost group 0 its
        // list.
        CommandBuffer* other = MarrowUtil::CreateCommandBuffer(hand.mesh, 0, layout);
        EXPECT_NE(other, nullptr);
        delete other;
    }
    {
        HandMesh hand(true);
        // The wide indices are signed. A negative one has to be refused as well, which a test
        // against the upper limit alone would miss.
        hand.indices32[0] = -1;
        EXPECT_EQ(MarrowUtil::CreateCommandBuffer(hand.mesh, 0, layout), nullptr);
    }
    {
        HandMesh hand(false);
        EXPECT_EQ(MarrowUtil::CreateCommandBuffer(hand.mesh, 3, layout), nullptr);  // no such group
        // Starting at triangle 2, two triangles would need indices 6 to 11, and the mesh has 9.
        hand.groups[2].TriCount = 2;                                                 // past the indices
        EXPECT_EQ(MarrowUtil::CreateCommandBuffer(hand.mesh, 2, layout), nullptr);
    }
    {
        // 21,846 triangles: one more than the 16-bit vertex count can hold.
        HandMesh hand(false);
        // 3 x 21846 = 65538, above the limit of 65535. All indices are 0, a valid vertex, so the
        // count is the one thing left to refuse.
        std::vector<s16> many(3 * 21846, 0);
        hand.topology.Index16Count = s32(many.size());
        hand.topology.Indices16 = many.data();
        hand.groups[0].TriCount = 21846;
        EXPECT_EQ(MarrowUtil::CreateCommandBuffer(hand.mesh, 0, layout), nullptr);
        // 3 x 21845 = 65535 exactly fills the count, which is why both of its bytes are 0xFF
        // below.
        hand.groups[0].TriCount = 21845;
        CommandBuffer* full = MarrowUtil::CreateCommandBuffer(hand.mesh, 0, layout);
        ASSERT_NE(full, nullptr);
        const std::vector<u8> bytes = ListBytes(full);
        EXPECT_EQ(bytes[1], 0xFF);
        EXPECT_EQ(bytes[2], 0xFF);
        delete full;
    }
}

TEST_F(MarrowUtilTest, TransformsAndMatrices) {
    f32 rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = f32(i);
    Matrix4 m;
    MarrowUtil::ConvertMarrowMatrixToMatrix4(rows, m);
    // The source is stored by rows and comes out transposed: m(r, c) is rows[4 * c + r]. The
    // translation moves from the last row, rows[12], to the last column.
    EXPECT_EQ(m(0, 1), 4.0f);
    EXPECT_EQ(m(1, 0), 1.0f);
    EXPECT_EQ(m(0, 3), 12.0f);

    transform t{};
    t.Flags = HasPosition | HasOrientation | HasScaleShear;
    t.Position[0] = 1, t.Position[1] = 2, t.Position[2] = 3;
    // Sine and cosine of half the angle, 45 degrees, with w as the last of the four numbers.
    t.Orientation[2] = 0.70710678f, t.Orientation[3] = 0.70710678f;  // 90 degrees about z
    // The off-diagonal 0.25 is a shear, put in to see what happens to it: Transformation has room
    // for the three scales on the diagonal alone.
    t.ScaleShear[0][0] = 2, t.ScaleShear[1][1] = 2, t.ScaleShear[2][2] = 2, t.ScaleShear[0][1] = 0.25f;
    Transformation tr;
    MarrowUtil::ConvertMarrowTransformToTransformation(t, tr);
    EXPECT_EQ(tr.GetTranslation().z, 3.0f);
    EXPECT_FLOAT_EQ(tr.GetRotation().w, 0.70710678f);
    EXPECT_FLOAT_EQ(tr.GetRotation().z, 0.70710678f);
    EXPECT_EQ(tr.GetScale().y, 2.0f);  // the shear is dropped

    transform back{};
    MarrowUtil::ConvertTransformationToMarrowTransform(tr, back);
    // All three flags are set on the way back, so the result counts as a complete transform. The
    // shear lost on the way out returns as 0.
    EXPECT_EQ(back.Flags, u32(HasPosition | HasOrientation | HasScaleShear));
    EXPECT_EQ(back.ScaleShear[0][1], 0.0f);
    EXPECT_EQ(back.Orientation[3], t.Orientation[3]);

    // Column vectors: x goes to y (rotation), doubled, then moved.
    t.ScaleShear[0][1] = 0;
    MarrowUtil::ConvertMarrowTransformToMatrix4(t, m);
    // (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and moved by (1, 2, 3) to (1, 4, 3).
    // Moving before turning would give a different point.
    const Vector3 p = m * Vector3(1, 0, 0);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
}

// Vertex data a file may hold but the conversion cannot read: no data, and a
// vertex type with a member that is no vertex component (its bytes would be
// miscounted). Nothing is read; the buffers stay empty.
TEST_F(MarrowUtilTest, UnreadableVertexDataGivesEmptyBuffers) {
    // Missing data gives a buffer object without vertices and not null, so the caller can use and
    // release it like any other.
    VertexBuffer* none = MarrowUtil::CreateVertexBuffer(nullptr, false);
    EXPECT_EQ(none->GetVertexCount(), 0u);
    none->RemoveReference();

    const data_type_definition type[] = {DefineMember(StringMember, "Name"),
                                         DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};
    // The fill value marks the source, so one copied byte would be enough to fail the loop below.
    std::vector<u8> stored(2 * (8 + 12), 0x41);
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 2;
    data.Vertices = stored.data();
    VertexBuffer* vb = MarrowUtil::CreateVertexBuffer(&data, false);
    // The buffer keeps its two vertices and their space; it is the copying that is left out.
    ASSERT_EQ(vb->GetVertexCount(), 2u);
    const std::vector<u8> bytes = Locked(*vb, 0);
    for (u8 b : bytes) EXPECT_NE(b, 0x41);
    vb->RemoveReference();
}

// A member of a type with no stored bytes (removed) is no vertex component,
// whatever its width: no attribute, so 504,000 such vertices ask for no
// memory (before: a float attribute of 60 components, 120,960,000 bytes).
TEST_F(MarrowUtilTest, MembersOfTypesWithoutBytesMakeNoAttribute) {
    const data_type_definition type[] = {DefineMember(RemovedMember, "TextureCoordinates0", nullptr, 60),
                                         EndOfDefinition()};
    VertexDescription d;
    MarrowUtil::CreateVertexDescription(d, type);
    EXPECT_EQ(d.GetAttributeCount(), 0u);
    // 64 bytes are far fewer than 504,000 vertices would suggest. That is enough because a layout
    // without attributes gives nothing to read.
    std::vector<u8> stored(64, 0);
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 504000;
    data.Vertices = stored.data();
    VertexBuffer* vb = MarrowUtil::CreateVertexBuffer(&data, false);
    EXPECT_EQ(vb->GetDescription().GetAttributeCount(), 0u);
    EXPECT_EQ(vb->GetVertexSize(), 0u);
    vb->RemoveReference();
}

// A stored vertex of 268 bytes is wider than a stride can say: the buffer is
// refused, for both halves, and nothing is written.
TEST_F(MarrowUtilTest, AVertexOverTheStrideLimitGivesARefusedBuffer) {
    // 12 bytes of position plus 64 x 4 bytes make the 268. "SpecularColor" has no vertex usage,
    // yet its bytes count towards the size of the vertex.
    const data_type_definition type[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                         DefineMember(Real32Member, "SpecularColor", nullptr, 64), EndOfDefinition()};
    std::vector<u8> stored(2 * 268, 0x41);
    marrow_vertex_data data{};
    data.VertexType = type;
    data.VertexCount = 2;
    data.Vertices = stored.data();
    for (bool doubleBuffered : {false, true}) {
        VertexBuffer* vb = MarrowUtil::CreateVertexBuffer(&data, doubleBuffered);
        // A refusal also comes back as an object, so callers have to ask IsValid instead of
        // testing for null, and the reference still has to be released.
        EXPECT_FALSE(vb->IsValid());
        EXPECT_EQ(vb->GetVertexCount(), 0u);
        EXPECT_EQ(vb->GetCurrent(), nullptr);
        vb->RemoveReference();
    }
}
