#pragma once
// Curve formats: every animated value is a curve2 whose variant definition
// names one of 19 stored formats. These operations read any curve without
// knowing its format: dimension, knot count, knot search, and extraction of
// knot times and control values as floats. The "Format" byte picks the
// format's operations; a byte outside the table reads as an empty curve.
#include "animation_format/MarrowStoredStructures.h"

namespace marrow {

enum curve_format : s32 {
    CurveFormatDaKeyframes32f = 0,
    CurveFormatDaK32fC32f = 1,
    CurveFormatDaIdentity = 2,
    CurveFormatDaConstant32f = 3,
    CurveFormatD3Constant32f = 4,
    CurveFormatD4Constant32f = 5,
    CurveFormatDaK16uC16u = 6,
    CurveFormatDaK8uC8u = 7,
    CurveFormatD4nK16uC15u = 8,
    CurveFormatD4nK8uC7u = 9,
    CurveFormatD3K16uC16u = 10,
    CurveFormatD3K8uC8u = 11,
    CurveFormatD9I1K16uC16u = 12,
    CurveFormatD9I3K16uC16u = 13,
    CurveFormatD9I1K8uC8u = 14,
    CurveFormatD9I3K8uC8u = 15,
    CurveFormatD3I1K32fC32f = 16,
    CurveFormatD3I1K16uC16u = 17,
    CurveFormatD3I1K8uC8u = 18,
    CurveFormatCount = 19,
};

#pragma pack(push, 4)

struct curve_data_header {
    u8 Format;  // index in CurveTypeTable
    u8 Degree;  // B-spline degree, 0 to 3
};

struct curve_data_da_keyframes32f {
    curve_data_header CurveDataHeader;
    s16 Dimension;
    s32 ControlCount;
    f32* Controls;
};

struct curve_data_da_k32f_c32f {
    curve_data_header CurveDataHeader;
    s16 Padding;
    s32 KnotCount;
    f32* Knots;
    s32 ControlCount;
    f32* Controls;
};

struct curve_data_da_identity {
    curve_data_header CurveDataHeader;
    s16 Dimension;
};

struct curve_data_da_constant32f {
    curve_data_header CurveDataHeader;
    s16 Padding;
    s32 ControlCount;
    f32* Controls;
};

template <s32 Dimension>
struct curve_data_dn_constant32f {
    curve_data_header CurveDataHeader;
    s16 Padding;
    f32 Controls[Dimension];
};
using curve_data_d3_constant32f = curve_data_dn_constant32f<3>;
using curve_data_d4_constant32f = curve_data_dn_constant32f<4>;

// DaK16uC16u, DaK8uC8u: scales then offsets, one of each per component.
template <typename Value>
struct curve_data_da_k_c {
    curve_data_header CurveDataHeader;
    u16 OneOverKnotScaleTrunc;
    s32 ControlScaleOffsetCount;
    f32* ControlScaleOffsets;
    s32 KnotControlCount;
    Value* KnotsControls;
};
using curve_data_da_k16u_c16u = curve_data_da_k_c<u16>;
using curve_data_da_k8u_c8u = curve_data_da_k_c<u8>;

// D4nK16uC15u, D4nK8uC7u: quaternions with one component rebuilt.
template <typename Value>
struct curve_data_d4n_k_c {
    curve_data_header CurveDataHeader;
    u16 ScaleOffsetTableEntries;
    f32 OneOverKnotScale;
    s32 KnotControlCount;
    Value* KnotsControls;
};
using curve_data_d4n_k16u_c15u = curve_data_d4n_k_c<u16>;
using curve_data_d4n_k8u_c7u = curve_data_d4n_k_c<u8>;

// D3K*, D9I3K*, D3I1K*: three scales and offsets. D3I1K32fC32f stores
// float knots and values and names its first field "Padding".
template <typename Value>
struct curve_data_d3_k_c {
    curve_data_header CurveDataHeader;
    u16 OneOverKnotScaleTrunc;
    f32 ControlScales[3];
    f32 ControlOffsets[3];
    s32 KnotControlCount;
    Value* KnotsControls;
};
using curve_data_d3_k16u_c16u = curve_data_d3_k_c<u16>;
using curve_data_d3_k8u_c8u = curve_data_d3_k_c<u8>;
using curve_data_d9i3_k16u_c16u = curve_data_d3_k_c<u16>;
using curve_data_d9i3_k8u_c8u = curve_data_d3_k_c<u8>;
using curve_data_d3i1_k32f_c32f = curve_data_d3_k_c<f32>;
using curve_data_d3i1_k16u_c16u = curve_data_d3_k_c<u16>;
using curve_data_d3i1_k8u_c8u = curve_data_d3_k_c<u8>;

// D9I1K16uC16u, D9I1K8uC8u: one uniform scale value per knot.
template <typename Value>
struct curve_data_d9i1_k_c {
    curve_data_header CurveDataHeader;
    u16 OneOverKnotScaleTrunc;
    f32 ControlScale;
    f32 ControlOffset;
    s32 KnotControlCount;
    Value* KnotsControls;
};
using curve_data_d9i1_k16u_c16u = curve_data_d9i1_k_c<u16>;
using curve_data_d9i1_k8u_c8u = curve_data_d9i1_k_c<u8>;

#pragma pack(pop)

// Per-format operations.
using curve_get_dimension = s32(const curve2& Curve);
using curve_get_knot_count = s32(const curve2& Curve);
using curve_find_knot = s32(const curve2& Curve, f32 Time);
using curve_find_close_knot = s32(const curve2& Curve, f32 Time, s32 StartKnotIndex);
using curve_extract_knot_values = void(const curve2& Curve, s32 KnotIndex, s32 KnotCount, f32* KnotResults,
                                       f32* ControlResults, const f32* IdentityVector);

// Slots of curve building and editing. TransformSamples and
// NoteSampleTransform do nothing in any format. The other four are the
// writer's curve tools: it fills them in every row when it registers
// (SetCurveTools in MarrowCurveTools.h), so the format never includes the
// writer; until then they log that no tools are registered and do nothing.
// Samples hold Dimension floats per sample; Affine3, Linear3x3 and
// InverseLinear3x3 describe a change of basis.
using curve_transform_samples = void(s32 Dimension, s32 SampleCount, f32* Samples, const f32* Affine3,
                                     const f32* Linear3x3, const f32* InverseLinear3x3);
using curve_note_sample_transform = void(curve2* Curve, const f32* Affine3, const f32* Linear3x3,
                                         const f32* InverseLinear3x3);
// Replaces every knot time and control of Curve in its own format and
// storage; 0, with Curve unchanged, when the counts differ or the format
// cannot hold the values.
using curve_set_all_knot_values = s32(curve2* Curve, s32 KnotCount, s32 Dimension, const f32* KnotValues,
                                      const f32* ControlValues);
// Bytes of one block holding Source's data record followed by its arrays;
// with Memory, the block is written there with the record's array pointers
// into it. 0 for a curve that cannot be read.
using curve_aggr_curve_data = s32(const curve2* Source, void* Memory);
// Source with its data and knots in one new block from the runtime's
// allocator, the curve2 first (MarrowDeallocate frees it); null on failure.
using curve_copy_curve = curve2*(const curve2* Source);
// Control component i becomes component Swizzles[i] x Scales[i] + Offsets[i].
using curve_scale_offset_swizzle = s32(curve2* Curve, s32 Dimension, const s32* Swizzles, const f32* Scales,
                                       const f32* Offsets);

// One row of CurveTypeTable: the format's definition and name, then its
// eleven operations in slot order.
struct curve_type_info {
    const data_type_definition* Definition;
    const char* Name;
    curve_get_dimension* GetDimensionUnchecked;
    curve_get_knot_count* GetKnotCount;
    curve_find_knot* FindKnot;
    curve_find_close_knot* FindCloseKnot;
    curve_extract_knot_values* ExtractKnotValues;
    curve_transform_samples* TransformSamples;
    curve_note_sample_transform* NoteSampleTransform;
    curve_set_all_knot_values* SetAllKnotValues;
    curve_aggr_curve_data* AggrCurveData;
    curve_copy_curve* CopyCurve;
    curve_scale_offset_swizzle* ScaleOffsetSwizzle;
};

struct quaternion_scale_offset {
    f32 Scale;
    f32 Offset;
};

extern const data_type_definition CurveDataHeaderType[];
extern const data_type_definition CurveDataDaKeyframes32fType[];
extern const data_type_definition CurveDataDaK32fC32fType[];
extern const data_type_definition CurveDataDaIdentityType[];
extern const data_type_definition CurveDataDaConstant32fType[];
extern const data_type_definition CurveDataD3Constant32fType[];
extern const data_type_definition CurveDataD4Constant32fType[];
extern const data_type_definition CurveDataDaK16uC16uType[];
extern const data_type_definition CurveDataDaK8uC8uType[];
extern const data_type_definition CurveDataD4nK16uC15uType[];
extern const data_type_definition CurveDataD4nK8uC7uType[];
extern const data_type_definition CurveDataD3K16uC16uType[];
extern const data_type_definition CurveDataD3K8uC8uType[];
extern const data_type_definition CurveDataD9I1K16uC16uType[];
extern const data_type_definition CurveDataD9I3K16uC16uType[];
extern const data_type_definition CurveDataD9I1K8uC8uType[];
extern const data_type_definition CurveDataD9I3K8uC8uType[];
extern const data_type_definition CurveDataD3I1K32fC32fType[];
extern const data_type_definition CurveDataD3I1K16uC16uType[];
extern const data_type_definition CurveDataD3I1K8uC8uType[];

// The tool slots are written only through SetCurveToolSlots.
extern curve_type_info CurveTypeTable[CurveFormatCount];
extern const quaternion_scale_offset QuaternionCurveScaleOffsetTable[16];
extern const f32 ByteToFloatTable[256];

extern const f32 CurveIdentityPosition[3];
extern const f32 CurveIdentityNormal[3];
extern const f32 CurveIdentityOrientation[4];
extern const f32 CurveIdentityScaleShear[9];
extern const f32 CurveIdentityScale[3];
extern const f32 CurveIdentityShear[6];

// Formats.
s32 CurveFindFormatFromDefinition(const data_type_definition* Definition);
s32 CurveInitializeFormat(curve2* Curve);
bool CurveFormatIsInitializedCorrectly(const curve2& Curve, bool CheckDefinition);

// Characters.
bool CurveIsKeyframed(const curve2& Curve);
bool CurveIsIdentity(const curve2& Curve);
bool CurveIsConstantOrIdentity(const curve2& Curve);
bool CurveIsConstantNotIdentity(const curve2& Curve);

// Shape.
s32 CurveGetKnotCount(const curve2& Curve);
s32 CurveGetDimensionUnchecked(const curve2& Curve);
// 0 for a curve without knots.
s32 CurveGetDimension(const curve2& Curve);
s32 CurveGetDegree(const curve2& Curve);
const data_type_definition* CurveGetDataTypeDefinition(const curve2& Curve);

// Knot search and extraction. Knot ranges are the caller's to keep inside
// 0 .. knot count - 1; results hold dimension floats per knot.
s32 CurveFindKnot(const curve2& Curve, f32 Time);
s32 CurveFindCloseKnot(const curve2& Curve, f32 Time, s32 StartKnotIndex);
void CurveExtractKnotValues(const curve2& Curve, s32 KnotIndex, s32 KnotCount, f32* KnotResults, f32* ControlResults,
                            const f32* IdentityVector);
f32 CurveExtractKnotValue(const curve2& Curve, s32 KnotIndex, f32* ControlResult, const f32* IdentityVector);

// Raw float curves.
bool CurveIsTypeDaK32fC32f(const curve2& Curve);
curve_data_da_k32f_c32f* CurveGetContentsOfDaK32fC32f(const curve2& Curve);
curve2* CurveMakeStaticDaK32fC32f(curve2* Curve, curve_data_da_k32f_c32f* Data, s32 KnotCount, s32 Degree,
                                  s32 Dimension, f32* Knots, f32* Controls);

// The sample transforms of every format: nothing to do.
void TransformSamples(s32 Dimension, s32 SampleCount, f32* Samples, const f32* Affine3, const f32* Linear3x3,
                      const f32* InverseLinear3x3);
void NoteSampleTransform(curve2* Curve, const f32* Affine3, const f32* Linear3x3, const f32* InverseLinear3x3);

// Puts the given tools into every row's four tool slots; a null one puts
// back the slot that only logs. Called at registration, before any reader
// runs.
void SetCurveToolSlots(curve_set_all_knot_values* SetAllKnotValues, curve_aggr_curve_data* AggrCurveData,
                       curve_copy_curve* CopyCurve, curve_scale_offset_swizzle* ScaleOffsetSwizzle);

// The float of a truncated knot scale (the upper half of a float).
f32 KnotScaleFromTrunc(u16 OneOverKnotScaleTrunc);

}  // namespace marrow

// Exported forms (booleans as 0 or 1).
s32 MarrowCurveInitializeFormat(marrow::curve2* Curve);
s32 MarrowCurveFormatIsInitializedCorrectly(const marrow::curve2* Curve, s32 CheckDefinition);
s32 MarrowCurveIsKeyframed(const marrow::curve2* Curve);
s32 MarrowCurveIsIdentity(const marrow::curve2* Curve);
s32 MarrowCurveIsConstantOrIdentity(const marrow::curve2* Curve);
s32 MarrowCurveIsConstantNotIdentity(const marrow::curve2* Curve);
s32 MarrowCurveGetKnotCount(const marrow::curve2* Curve);
s32 MarrowCurveGetDimension(const marrow::curve2* Curve);
s32 MarrowCurveGetDegree(const marrow::curve2* Curve);
const marrow_data_type_definition* MarrowCurveGetDataTypeDefinition(const marrow::curve2* Curve);
s32 MarrowCurveIsTypeDaK32fC32f(const marrow::curve2* Curve);
marrow::curve_data_da_k32f_c32f* MarrowCurveGetContentsOfDaK32fC32f(const marrow::curve2* Curve);
marrow::curve2* MarrowCurveMakeStaticDaK32fC32f(marrow::curve2* Curve, marrow::curve_data_da_k32f_c32f* Data,
                                                s32 KnotCount, s32 Degree, s32 Dimension, f32* Knots, f32* Controls);
f32 MarrowCurveExtractKnotValue(const marrow::curve2* Curve, s32 KnotIndex, f32* ControlResult,
                                const f32* IdentityVector);
void MarrowCurveExtractKnotValues(const marrow::curve2* Curve, s32 KnotIndex, s32 KnotCount, f32* KnotResults,
                                  f32* ControlResults, const f32* IdentityVector);
extern const f32* const MarrowCurveIdentityPosition;
extern const f32* const MarrowCurveIdentityNormal;
extern const f32* const MarrowCurveIdentityOrientation;
extern const f32* const MarrowCurveIdentityScaleShear;
extern const f32* const MarrowCurveIdentityScale;
extern const f32* const MarrowCurveIdentityShear;
