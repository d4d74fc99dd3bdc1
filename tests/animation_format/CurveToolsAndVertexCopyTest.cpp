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
#include "platform/marrow/MarrowAllocator.h"
#include "tests/animation_format/MarrowTestSupport.h"

namespace {

using namespace marrow;

const data_type_definition kPositionNormal[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                                DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};
const data_type_definition kUvPosition[] = {DefineMember(Real32Member, "TextureCoordinates0", nullptr, 2),
                                            DefineMember(Real32Member, "Position", nullptr, 3), EndOfDefinition()};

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
        Mesh.Name = const_cast<char*>("Plane");
        Mesh.PrimaryVertexData = &Primary;
        Mesh.MorphTargetCount = 1;
        Mesh.MorphTargets = &Target;
    }
};

TEST(MarrowVertexCopy, ComponentsAreMatchedByNameIntoTheOtherLayout) {
    vertex_fixture f;
    f32 out[2][5];
    std::memset(out, 0xAB, sizeof out);
    MarrowCopyMeshVertices(&f.Mesh, kUvPosition, out);
    const f32 want[2][5] = {{0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}};  // no coordinates in the mesh: empty
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));

    f32 morph[5];
    MarrowCopyMeshMorphVertices(&f.Mesh, 0, kUvPosition, morph);
    const f32 wantMorph[5] = {0, 0, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(wantMorph, morph, sizeof wantMorph));
}

TEST(MarrowVertexCopy, AMeshWithoutVerticesOrABadMorphIndexCopiesNothing) {
    vertex_fixture f;
    f32 out[5] = {42, 42, 42, 42, 42};
    {
        marrow_test::log_recorder log;
        f.Mesh.PrimaryVertexData = nullptr;
        MarrowCopyMeshVertices(&f.Mesh, kUvPosition, out);
        EXPECT_TRUE(log.Has("Mesh \"Plane\" has no vertices."));
    }
    {
        marrow_test::log_recorder log;
        f.Morph.VertexCount = 0;
        MarrowCopyMeshMorphVertices(&f.Mesh, 0, kUvPosition, out);
        EXPECT_TRUE(log.Has("Mesh \"Plane\" has no vertices."));
    }
    {
        marrow_test::log_recorder log;
        MarrowCopyMeshMorphVertices(&f.Mesh, 1, kUvPosition, out);
        EXPECT_TRUE(log.Has("MorphTargetIndex 1 is out of range [0, 1)"));
    }
    for (f32 value : out) EXPECT_EQ(42.0f, value);
}

TEST(MarrowDefinedTypes, ThirtyNamedDefinitionsThenTheEnd) {
    const defined_type* list = MarrowDefinedTypes;
    int count = 0;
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
    const row rows[] = {{"animation", AnimationType}, {"curve2", Curve2Type},        {"mesh", MeshType},
                        {"model", ModelType},         {"skeleton", SkeletonType},    {"track_group", TrackGroupType},
                        {"vertex_data", VertexDataType}, {"file_info", FileInfoType}};
    for (const row& r : rows) {
        const defined_type* found = nullptr;
        for (int i = 0; i < count; ++i) {
            if (std::string(list[i].Name) == r.Name) found = &list[i];
        }
        ASSERT_NE(nullptr, found) << r.Name;
        EXPECT_EQ(r.Definition, found->Definition) << r.Name;
    }
}

// A DaK8uC8u curve of dimension 1: knot scale 10 (truncated float 0x4120),
// scale 2 and offset 1; stored knots 0, 5, 10 and controls 0, 3, 7 read
// as times 0, 0.5, 1 and values 1, 7, 15.
struct k8_fixture {
    f32 ScaleOffsets[2] = {2.0f, 1.0f};
    u8 KnotsControls[6] = {0, 5, 10, 0, 3, 7};
    curve_data_da_k8u_c8u Data{};
    curve2 Curve{};
    k8_fixture() {
        Data.CurveDataHeader.Format = CurveFormatDaK8uC8u;
        Data.CurveDataHeader.Degree = 2;
        Data.OneOverKnotScaleTrunc = 0x4120;
        Data.ControlScaleOffsetCount = 2;
        Data.ControlScaleOffsets = ScaleOffsets;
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
    EXPECT_EQ(s32(sizeof(curve2)) + 28 + 24, size);
    curve2* converted = MarrowCurveConvertToDaK32fC32f(&f.Curve, nullptr);
    ASSERT_NE(nullptr, converted);
    ASSERT_TRUE(MarrowCurveIsTypeDaK32fC32f(converted));
    const curve_data_da_k32f_c32f* data = MarrowCurveGetContentsOfDaK32fC32f(converted);
    EXPECT_EQ(CurveFormatDaK32fC32f, data->CurveDataHeader.Format);
    EXPECT_EQ(2, data->CurveDataHeader.Degree);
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
    alignas(16) u8 memory[128];
    ASSERT_LE(MarrowGetResultingDaK32fC32fCurveSize(&curve), s32(sizeof memory));
    curve2* converted = MarrowCurveConvertToDaK32fC32fInPlace(&curve, MarrowCurveIdentityOrientation, memory);
    ASSERT_EQ(static_cast<void*>(memory), static_cast<void*>(converted));
    const curve_data_da_k32f_c32f* data = MarrowCurveGetContentsOfDaK32fC32f(converted);
    ASSERT_EQ(1, data->KnotCount);
    ASSERT_EQ(4, data->ControlCount);
    EXPECT_EQ(0.0f, data->Knots[0]);
    EXPECT_EQ(1.0f, data->Controls[3]);
    EXPECT_EQ(0.0f, data->Controls[0]);
}

TEST(MarrowCurveTools, SetAllKnotValuesRequantisesInTheCurvesOwnStorage) {
    k8_fixture f;
    const f32 knots[3] = {0.0f, 1.0f, 2.0f};
    const f32 values[3] = {-1.0f, 0.0f, 4.0f};
    ASSERT_EQ(1, MarrowCurveSetAllKnotValues(&f.Curve, 3, 1, knots, values));
    EXPECT_TRUE(f.Data.KnotsControls == f.KnotsControls);  // same storage
    f32 gotKnots[3], gotValues[3];
    MarrowCurveExtractKnotValues(&f.Curve, 0, 3, gotKnots, gotValues, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(knots[i], gotKnots[i], 2.0f / 255.0f) << i;
        EXPECT_NEAR(values[i], gotValues[i], 5.0f / 255.0f) << i;
    }
    // Another knot count does not fit the storage: nothing changes.
    const u8 before[6] = {f.KnotsControls[0], f.KnotsControls[1], f.KnotsControls[2],
                          f.KnotsControls[3], f.KnotsControls[4], f.KnotsControls[5]};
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
    const s32 swizzle[3] = {2, 0, 1};
    const f32 scales[3] = {1.0f, 10.0f, 100.0f};
    const f32 offsets[3] = {0.0f, 0.0f, 0.5f};
    ASSERT_EQ(1, MarrowCurveScaleOffsetSwizzle(&curve, 3, swizzle, scales, offsets));
    EXPECT_EQ(3.0f, constant.Controls[0]);
    EXPECT_EQ(10.0f, constant.Controls[1]);
    EXPECT_EQ(200.5f, constant.Controls[2]);
    const s32 outside[3] = {0, 1, 3};
    EXPECT_EQ(0, MarrowCurveScaleOffsetSwizzle(&curve, 3, outside, scales, offsets));
    EXPECT_EQ(3.0f, constant.Controls[0]);
}

}  // namespace
