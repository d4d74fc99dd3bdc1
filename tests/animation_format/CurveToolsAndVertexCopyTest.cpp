// The exports reached outside reading: vertex copies into another layout,
// the list of defined types, and the curve tools the writer registers.
// Curves are built here byte by byte; expected values are worked by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowCurveTools.h"
#include "animation_format/MarrowDefinedTypes.h"
#include "animation_format/MarrowVertexCopy.h"
#include "animation_format/writer/MarrowCurveEditing.h"
#include "platform/marrow/MarrowAllocator.h"
#include "tests/animation_format/MarrowTestSupport.h"

namespace {

using namespace marrow;

// Position is the one member both layouts share. Normal has no place in the other layout and
// TextureCoordinates0 has no source here, so one copy covers a matched, a dropped and a missing
// component.
const data_type_definition kPositionNormal[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                                DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};
// Position starts at float 2 of a five-float row here, but at float 0 of a six-float row in the
// mesh. A copy that went by offset instead of by name would put x and y into the texture
// coordinates.
const data_type_definition kUvPosition[] = {DefineMember(Real32Member, "TextureCoordinates0", nullptr, 2),
                                            DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};

// The mesh points at the fixture's own members, so a test can change Primary or Morph after
// construction and the mesh sees it. For the same reason a fixture must not be copied: the copy's
// pointers would still lead into the first object.
struct vertex_fixture {
    f32 Vertices[2][6] = {{1, 2, 3, 0, 0, 1}, {4, 5, 6, 0, 1, 0}};
    f32 MorphVertices[1][6] = {{7, 8, 9, 1, 0, 0}};
    marrow_vertex_data Primary{};
    marrow_vertex_data Morph{};
    morph_target Target{};
    marrow_mesh Mesh{};
    vertex_fixture() {
        Primary.VertexType = kPositionNormal;
        Primary.VertexCount = 2;
        Primary.Vertices = Vertices;
        Morph.VertexType = kPositionNormal;
        Morph.VertexCount = 1;
        Morph.Vertices = MorphVertices;
        Target.VertexData = &Morph;
        // The tests look for this name in the logged messages. The cast only satisfies the
        // non-const field; the literal must not be written through.
        Mesh.Name = const_cast<char*>("Plane");
        Mesh.PrimaryVertexData = &Primary;
        // With a single target, index 0 is the only valid one and index 1 is the first out of
        // range.
        Mesh.MorphTargetCount = 1;
        Mesh.MorphTargets = &Target;
    }
};

TEST(MarrowVertexCopy, ComponentsAreMatchedByNameIntoTheOtherLayout) {
    vertex_fixture f;
    f32 out[2][5];
    // The filler is not zero, so the zeros expected for the missing coordinates have to be written
    // by the copy.
    std::memset(out, 0xAB, sizeof out);
    MarrowCopyMeshVertices(&f.Mesh, kUvPosition, out);
    const f32 want[2][5] = {{0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}};  // no coordinates in the mesh: empty
    // Comparing bytes is exact here because the values are small whole numbers that a float holds
    // without rounding.
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));

    f32 morph[5];
    MarrowCopyMeshMorphVertices(&f.Mesh, 0, kUvPosition, morph);
    const f32 wantMorph[5] = {0, 0, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(wantMorph, morph, sizeof wantMorph));
}

TEST(MarrowVertexCopy, AMeshWithoutVerticesOrABadMorphIndexCopiesNothing) {
    vertex_fixture f;
    // All three cases share this buffer and none may write to it, so the 42s are checked once,
    // after the last case.
    f32 out[5] = {42, 42, 42, 42, 42};
    {
        marrow_test::log_recorder log;
        f.Mesh.PrimaryVertexData = nullptr;
        MarrowCopyMeshVertices(&f.Mesh, kUvPosition, out);
        EXPECT_TRUE(log.Has("Mesh \"Plane\" has no vertices."));
    }
    {
        // A recorder for each block keeps the cases apart: this one expects the same text as the
        // case before and has to log it itself.
        marrow_test::log_recorder log;
        // Only the count is cleared and the vertex pointer stays set, so emptiness has to be
        // judged by the count. Primary data is still null from the first case, so the morph copies
        // cannot lean on it.
        f.Morph.VertexCount = 0;
        MarrowCopyMeshMorphVertices(&f.Mesh, 0, kUvPosition, out);
        EXPECT_TRUE(log.Has("Mesh \"Plane\" has no vertices."));
    }
    {
        marrow_test::log_recorder log;
        // The index equals the target count, which is the boundary of the half-open range in the
        // message.
        MarrowCopyMeshMorphVertices(&f.Mesh, 1, kUvPosition, out);
        EXPECT_TRUE(log.Has("MorphTargetIndex 1 is out of range [0, 1)"));
    }
    for (f32 value : out) EXPECT_EQ(42.0f, value);
}

TEST(MarrowDefinedTypes, ThirtyNamedDefinitionsThenTheEnd) {
    const defined_type* list = MarrowDefinedTypes;
    int count = 0;
    // A null Definition ends the list. Identifiers follow the position from 1, so entry 0 has
    // identifier 1 and entry 29 has 30; inserting a type in the middle shifts those after it and
    // fails here.
    for (; list[count].Definition != nullptr; ++count) {
        EXPECT_EQ(count + 1, list[count].Identifier);
        for (const char* c = list[count].Name; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << list[count].Name;
    }
    EXPECT_EQ(30, count);
    EXPECT_EQ(nullptr, list[30].Name);
    struct row {
        const char* Name;
        const data_type_definition* Definition;
    };
    // A sample of the names, each tied to the definition object it must lead to. The check
    // compares addresses, so an equal copy of a definition would not pass.
    const row rows[] = {{"animation", AnimationType}, {"curve2", Curve2Type},        {"mesh", MeshType},
                        {"model", ModelType},         {"skeleton", SkeletonType},    {"track_group", TrackGroupType},
                        {"vertex_data", VertexDataType}, {"file_info", FileInfoType}};
    for (const row& r : rows) {
        const defined_type* found = nullptr;
        for (int i = 0; i < count; ++i) {
            if (std::string(list[i].Name) == r.Name) found = &list[i];
        }
        // Stops the test on a missing name, since the next line reads through the pointer.
        ASSERT_NE(nullptr, found) << r.Name;
        EXPECT_EQ(r.Definition, found->Definition) << r.Name;
    }
}

// A DaK8uC8u curve of dimension 1: knot scale 10 (truncated float 0x4120),
// scale 2 and offset 1; stored knots 0, 5, 10 and controls 0, 3, 7 read
// as times 0, 0.5, 1 and values 1, 7, 15.
struct k8_fixture {
    // A control reads as stored * 2 + 1, so 3 becomes 7 and 7 becomes 15.
    f32 ScaleOffsets[2] = {2.0f, 1.0f};
    // All the knots come first, then all the controls. A time is the stored byte over the knot
    // scale: 5 / 10 = 0.5.
    u8 KnotsControls[6] = {0, 5, 10, 0, 3, 7};
    curve_data_da_k8u_c8u Data{};
    curve2 Curve{};
    k8_fixture() {
        Data.CurveDataHeader.Format = CurveFormatDaK8uC8u;
        Data.CurveDataHeader.Degree = 2;
        // These are the upper 16 bits of 10.0f, whose full pattern is 0x41200000.
        Data.OneOverKnotScaleTrunc = 0x4120;
        Data.ControlScaleOffsetCount = 2;
        Data.ControlScaleOffsets = ScaleOffsets;
        // The count covers knots and controls together. With dimension 1 each knot takes two
        // bytes, so 6 bytes make 3 knots.
        Data.KnotControlCount = 6;
        Data.KnotsControls = KnotsControls;
        Curve.CurveData.Type = CurveDataDaK8uC8uType;
        Curve.CurveData.Object = &Data;
    }
};

TEST(MarrowCurveTools, TheWriterIsRegisteredBeforeMain) { EXPECT_NE(nullptr, GetCurveTools()); }

TEST(MarrowCurveTools, QuantisedCurveConvertsToRawFloats) {
    k8_fixture f;
    // curve2, the 28-byte record, 3 knots and 3 controls.
    const s32 size = MarrowGetResultingDaK32fC32fCurveSize(&f.Curve);
    // Three knots and three controls of 4 bytes each make the 24; the curve2 in front is part of
    // the reported size too.
    EXPECT_EQ(s32(sizeof(curve2)) + 28 + 24, size);
    curve2* converted = MarrowCurveConvertToDaK32fC32f(&f.Curve, nullptr, 0);
    ASSERT_NE(nullptr, converted);
    ASSERT_TRUE(MarrowCurveIsTypeDaK32fC32f(converted));
    const curve_data_da_k32f_c32f* data = MarrowCurveGetContentsOfDaK32fC32f(converted);
    EXPECT_EQ(CurveFormatDaK32fC32f, data->CurveDataHeader.Format);
    EXPECT_EQ(2, data->CurveDataHeader.Degree);
    // The counts are asserted, not just expected, because the loop below indexes both arrays by
    // them.
    ASSERT_EQ(3, data->KnotCount);
    ASSERT_EQ(3, data->ControlCount);
    const f32 knots[3] = {0.0f, 0.5f, 1.0f};
    const f32 controls[3] = {1.0f, 7.0f, 15.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(knots[i], data->Knots[i]) << i;
        EXPECT_FLOAT_EQ(controls[i], data->Controls[i]) << i;
    }
    MarrowDeallocate(converted);
}

TEST(MarrowCurveTools, AnIdentityBecomesOneKnotHoldingTheIdentityVector) {
    curve_data_da_identity identity{};
    identity.CurveDataHeader.Format = CurveFormatDaIdentity;
    identity.Dimension = 4;
    curve2 curve{{CurveDataDaIdentityType, &identity}};
    // The caller supplies this memory for the in-place conversion, so nothing is deallocated at
    // the end of the test.
    alignas(16) u8 memory[128];
    // Checked before converting, since the conversion call is not told how large the buffer is.
    // One knot and four controls need 20 bytes on top of the curve2 and its record.
    ASSERT_LE(MarrowGetResultingDaK32fC32fCurveSize(&curve), s32(sizeof memory));
    curve2* converted = MarrowCurveConvertToDaK32fC32fInPlace(&curve, MarrowCurveIdentityOrientation, 4, memory);
    ASSERT_EQ(static_cast<void*>(memory), static_cast<void*>(converted));
    const curve_data_da_k32f_c32f* data = MarrowCurveGetContentsOfDaK32fC32f(converted);
    ASSERT_EQ(1, data->KnotCount);
    // ControlCount counts floats, not vectors: one knot times dimension 4.
    ASSERT_EQ(4, data->ControlCount);
    EXPECT_EQ(0.0f, data->Knots[0]);
    EXPECT_EQ(1.0f, data->Controls[3]);
    EXPECT_EQ(0.0f, data->Controls[0]);
}

// A stored dimension beyond the caller's vector reads no further than the
// vector: the rest of the controls are 0.
TEST(MarrowCurveTools, AnIdentityWiderThanTheCallersVectorReadsOnlyTheVector) {
    curve_data_da_identity identity{};
    identity.CurveDataHeader.Format = CurveFormatDaIdentity;
    identity.Dimension = 9;
    curve2 curve{{CurveDataDaIdentityType, &identity}};
    // The vector holds exactly four floats on the heap, so reading a fifth would leave the
    // allocation and a memory checker could report it.
    const std::vector<f32> orientation{0.0f, 0.0f, 0.0f, 1.0f};
    curve2* converted = MarrowCurveConvertToDaK32fC32f(&curve, orientation.data(), 4);
    ASSERT_NE(nullptr, converted);
    const curve_data_da_k32f_c32f* data = MarrowCurveGetContentsOfDaK32fC32f(converted);
    // The control count follows the stored dimension, 9, and not the 4 passed by the caller.
    ASSERT_EQ(9, data->ControlCount);
    const f32 expected[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(expected[i], data->Controls[i]) << i;
    }
    MarrowDeallocate(converted);
}

TEST(MarrowCurveTools, SetAllKnotValuesRequantisesInTheCurvesOwnStorage) {
    k8_fixture f;
    const f32 knots[3] = {0.0f, 1.0f, 2.0f};
    const f32 values[3] = {-1.0f, 0.0f, 4.0f};
    // Three knots of dimension 1 need 3 + 3 = 6 bytes, exactly what the fixture has. The old scale
    // and offset cannot express -1, as stored 0 already reads as 1, so they have to be rewritten
    // along with the bytes.
    ASSERT_EQ(1, MarrowCurveSetAllKnotValues(&f.Curve, 3, 1, knots, values));
    EXPECT_TRUE(f.Data.KnotsControls == f.KnotsControls);  // same storage
    f32 gotKnots[3], gotValues[3];
    MarrowCurveExtractKnotValues(&f.Curve, 0, 3, gotKnots, gotValues, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Each tolerance is the range spread over the 255 steps of a byte: knots span 0 to 2,
        // values -1 to 4.
        EXPECT_NEAR(knots[i], gotKnots[i], 2.0f / 255.0f) << i;
        EXPECT_NEAR(values[i], gotValues[i], 5.0f / 255.0f) << i;
    }
    // Another knot count does not fit the storage: nothing changes.
    const u8 before[6] = {f.KnotsControls[0], f.KnotsControls[1], f.KnotsControls[2],
                          f.KnotsControls[3], f.KnotsControls[4], f.KnotsControls[5]};
    // Two knots would need 4 bytes, not 6. The call returns 0 and must leave the stored bytes as
    // they were.
    EXPECT_EQ(0, MarrowCurveSetAllKnotValues(&f.Curve, 2, 1, knots, values));
    EXPECT_EQ(0, std::memcmp(before, f.KnotsControls, sizeof before));
}

TEST(MarrowCurveTools, ScaleOffsetSwizzleOfAConstant) {
    curve_data_d3_constant32f constant{};
    constant.CurveDataHeader.Format = CurveFormatD3Constant32f;
    constant.Controls[0] = 1.0f;
    constant.Controls[1] = 2.0f;
    constant.Controls[2] = 3.0f;
    curve2 curve{{CurveDataD3Constant32fType, &constant}};
    // Each entry names the source component for its slot, which is then scaled and offset by the
    // slot's own numbers: slot 1 takes component 0, 1 * 10 = 10, and slot 2 takes component 1, 2 *
    // 100 + 0.5 = 200.5. The sources must be the values from before the call; reading slot 1 after
    // it was overwritten would give 1000.5.
    const s32 swizzle[3] = {2, 0, 1};
    const f32 scales[3] = {1.0f, 10.0f, 100.0f};
    const f32 offsets[3] = {0.0f, 0.0f, 0.5f};
    ASSERT_EQ(1, MarrowCurveScaleOffsetSwizzle(&curve, 3, swizzle, scales, offsets));
    EXPECT_EQ(3.0f, constant.Controls[0]);
    EXPECT_EQ(10.0f, constant.Controls[1]);
    EXPECT_EQ(200.5f, constant.Controls[2]);
    // Index 3 is the first one past a three-component vector, and one such entry makes the whole
    // call return 0.
    const s32 outside[3] = {0, 1, 3};
    EXPECT_EQ(0, MarrowCurveScaleOffsetSwizzle(&curve, 3, outside, scales, offsets));
    EXPECT_EQ(3.0f, constant.Controls[0]);
}

// Every row holds the eleven slots; the four tools are the writer's.
TEST(MarrowCurveTools, EveryFormatRowHoldsTheWritersToolsAndTheSampleTransforms) {
    for (s32 format = 0; format < CurveFormatCount; ++format) {
        const curve_type_info& row = CurveTypeTable[format];
        SCOPED_TRACE(row.Name);
        // Function addresses are compared, so each row must hold these very functions and not
        // equivalents of its own.
        EXPECT_EQ(&TransformSamples, row.TransformSamples);
        EXPECT_EQ(&NoteSampleTransform, row.NoteSampleTransform);
        EXPECT_EQ(&curve_editing::SetAllKnotValues, row.SetAllKnotValues);
        EXPECT_EQ(&curve_editing::AggrCurveData, row.AggrCurveData);
        EXPECT_EQ(&curve_editing::CopyCurve, row.CopyCurve);
        EXPECT_EQ(&curve_editing::ScaleOffsetSwizzle, row.ScaleOffsetSwizzle);
    }
    // The sample transforms change nothing.
    f32 samples[6] = {1, 2, 3, 4, 5, 6};
    const f32 affine[3] = {10, 20, 30};
    const f32 linear[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    const f32 inverse[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    // Two samples of dimension 3. The matrices are far from the identity, so applying them would
    // show: the first float would go from 1 to 2 * 1 + 10 = 12.
    CurveTypeTable[CurveFormatDaK32fC32f].TransformSamples(3, 2, samples, affine, linear, inverse);
    const f32 same[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(same, samples, sizeof same));
    k8_fixture f;
    const curve_data_da_k8u_c8u before = f.Data;
    CurveTypeTable[CurveFormatDaK8uC8u].NoteSampleTransform(&f.Curve, affine, linear, inverse);
    EXPECT_EQ(0, std::memcmp(&before, &f.Data, sizeof before));
}

// The k8 fixture gathered: the 28-byte record (header 7 2, knot scale
// 0x4120, count 2 and pointer at 4, count 6 and pointer at 16), the two
// floats at 28, the six bytes at 36: 42 bytes.
TEST(MarrowCurveTools, AggrCurveDataLaysTheRecordThenItsArraysInOneBlock) {
    k8_fixture f;
    // A null block asks for the size only. The caller uses that answer to provide the memory for
    // the second call.
    ASSERT_EQ(42, CurveTypeTable[CurveFormatDaK8uC8u].AggrCurveData(&f.Curve, nullptr));
    alignas(8) u8 block[48];
    // The block is six bytes longer than needed, and the filler in that tail reveals a write past
    // byte 42.
    std::memset(block, 0xCD, sizeof block);
    ASSERT_EQ(42, CurveTypeTable[CurveFormatDaK8uC8u].AggrCurveData(&f.Curve, block));
    auto word = [&](int at) {
        s32 v;
        std::memcpy(&v, block + at, 4);
        return v;
    };
    // The record is packed, so the second pointer sits at offset 20, which is not a multiple of 8.
    // Copying the bytes out avoids a misaligned read.
    auto pointer = [&](int at) {
        const u8* p;
        std::memcpy(&p, block + at, sizeof p);
        return p;
    };
    // Format 7 and degree 2, then 0x4120 with its low byte first.
    const u8 head[4] = {7, 2, 0x20, 0x41};
    EXPECT_EQ(0, std::memcmp(head, block, 4));
    EXPECT_EQ(2, word(4));
    // The stored pointers are absolute addresses inside this block, so copying its bytes elsewhere
    // would leave them pointing here.
    EXPECT_EQ(block + 28, pointer(8));
    EXPECT_EQ(6, word(16));
    EXPECT_EQ(block + 36, pointer(20));
    const u8 floats[8] = {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F};  // 2.0f, 1.0f
    EXPECT_EQ(0, std::memcmp(floats, block + 28, 8));
    const u8 knotsControls[6] = {0, 5, 10, 0, 3, 7};
    EXPECT_EQ(0, std::memcmp(knotsControls, block + 36, 6));
    EXPECT_EQ(0xCD, block[42]);  // nothing past the block

    // An inline-only format is its record; an empty array keeps no pointer.
    curve_data_d3_constant32f constant{};
    constant.CurveDataHeader.Format = CurveFormatD3Constant32f;
    curve2 d3{{CurveDataD3Constant32fType, &constant}};
    // The three control floats lie inside the record and make up 12 of its 16 bytes; no array
    // follows.
    EXPECT_EQ(16, CurveTypeTable[CurveFormatD3Constant32f].AggrCurveData(&d3, nullptr));
    f32 unused = 0;
    curve_data_da_k32f_c32f raw{};
    raw.CurveDataHeader.Format = CurveFormatDaK32fC32f;
    // A negative count is treated as empty: it is written as 0 and its pointer as null, although
    // the source pointer is set.
    raw.KnotCount = -3;
    raw.Knots = &unused;
    curve2 empty{{CurveDataDaK32fC32fType, &raw}};
    // Exactly the size of the record, with no room for any array data.
    alignas(8) u8 small[28];
    ASSERT_EQ(28, CurveTypeTable[CurveFormatDaK32fC32f].AggrCurveData(&empty, small));
    s32 knotCount;
    std::memcpy(&knotCount, small + 4, 4);
    EXPECT_EQ(0, knotCount);
    const f32* knots;
    std::memcpy(&knots, small + 8, sizeof knots);
    EXPECT_EQ(nullptr, knots);
    // A curve whose format byte does not match its definition is refused.
    f.Data.CurveDataHeader.Format = CurveFormatDaK16uC16u;
    // The row matches the altered format byte, but the curve's Type still describes the k8 record.
    // The result 0 stands for refusal, not for an empty curve.
    EXPECT_EQ(0, CurveTypeTable[CurveFormatDaK16uC16u].AggrCurveData(&f.Curve, nullptr));
}

TEST(MarrowCurveTools, CopyCurveOwnsItsKnotsAndReadsAsTheSource) {
    k8_fixture f;
    curve2* copy = CurveTypeTable[CurveFormatDaK8uC8u].CopyCurve(&f.Curve);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(CurveDataDaK8uC8uType, copy->CurveData.Type);
    // The record directly follows the curve2 in the same block, which is why one deallocation of
    // the copy releases everything.
    EXPECT_EQ(static_cast<void*>(reinterpret_cast<u8*>(copy) + sizeof(curve2)), copy->CurveData.Object);
    const auto* data = static_cast<const curve_data_da_k8u_c8u*>(copy->CurveData.Object);
    const f32* scaleOffsets = data->ControlScaleOffsets;  // packed members: read by value
    const u8* knotsControls = data->KnotsControls;
    // Different addresses show that the arrays were duplicated and not just the pointers to them.
    EXPECT_NE(f.ScaleOffsets, scaleOffsets);
    EXPECT_NE(f.KnotsControls, knotsControls);
    // Times 0, 0.5, 1 and values 1, 7, 15, as the source reads.
    f32 knots[3], values[3];
    MarrowCurveExtractKnotValues(copy, 0, 3, knots, values, nullptr);
    const f32 wantKnots[3] = {0.0f, 0.5f, 1.0f}, wantValues[3] = {1.0f, 7.0f, 15.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(wantKnots[i], knots[i]) << i;
        EXPECT_EQ(wantValues[i], values[i]) << i;
    }
    // Changing the source leaves the copy alone.
    f.KnotsControls[4] = 100;
    f.ScaleOffsets[1] = -50.0f;
    // Starts at knot 1 and takes one knot, so the result lands in element 0 of the output.
    MarrowCurveExtractKnotValues(copy, 1, 1, knots, values, nullptr);
    EXPECT_EQ(7.0f, values[0]);
    MarrowDeallocate(copy);

    EXPECT_EQ(nullptr, CurveTypeTable[CurveFormatDaK8uC8u].CopyCurve(nullptr));
}

}  // namespace
