#pragma once
// Curve building and editing are not part of reading: the writer
// (writer/MarrowCurveEditing) registers its operations here when the program
// starts; the exported functions forward to them, and CurveTypeTable's tool
// slots are filled with them. The format stays below
// the writer: it knows the table, never the writer's code. Without a
// registration the exports log an error and change nothing.
#include "animation_format/MarrowCurve.h"

namespace marrow {

struct curve_tools {
    // Bytes of the block ConvertToDaK32fC32fInPlace fills for Source.
    s32 (*GetResultingDaK32fC32fCurveSize)(const curve2* Source);
    // Source as raw float knots and controls in Memory (curve2 first); an
    // identity curve becomes one knot holding IdentityVector, which holds
    // IdentityDimension floats: controls of a larger stored dimension past
    // them are 0.
    curve2* (*ConvertToDaK32fC32fInPlace)(const curve2* Source, const f32* IdentityVector, s32 IdentityDimension,
                                          void* Memory);
    // The same in one block from the runtime's allocator (MarrowDeallocate frees it).
    curve2* (*ConvertToDaK32fC32f)(const curve2* Source, const f32* IdentityVector, s32 IdentityDimension);
    // The table's tool slots (MarrowCurve.h says what each does).
    curve_set_all_knot_values* SetAllKnotValues;
    curve_scale_offset_swizzle* ScaleOffsetSwizzle;
    curve_aggr_curve_data* AggrCurveData;
    curve_copy_curve* CopyCurve;
};

// Tools stays the caller's (a static table); null unregisters. Also fills
// every CurveTypeTable row's tool slots, so it runs before any reader (the
// writer registers during static initialisation).
void SetCurveTools(const curve_tools* Tools);
const curve_tools* GetCurveTools();

}  // namespace marrow

s32 MarrowGetResultingDaK32fC32fCurveSize(const marrow::curve2* Source);
marrow::curve2* MarrowCurveConvertToDaK32fC32fInPlace(const marrow::curve2* Source, const f32* IdentityVector,
                                                      s32 IdentityDimension, void* Memory);
marrow::curve2* MarrowCurveConvertToDaK32fC32f(const marrow::curve2* Source, const f32* IdentityVector,
                                               s32 IdentityDimension);
s32 MarrowCurveSetAllKnotValues(marrow::curve2* Curve, s32 KnotCount, s32 Dimension, const f32* KnotValues,
                                const f32* ControlValues);
s32 MarrowCurveScaleOffsetSwizzle(marrow::curve2* Curve, s32 Dimension, const s32* Swizzles, const f32* Scales,
                                  const f32* Offsets);
