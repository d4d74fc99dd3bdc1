#pragma once
// The writer's side of curve building and editing: conversion of any curve
// to raw float knots and controls, in-place rewriting of a curve's knot
// values (requantised in its own format), and copies of a curve in one block. Registered with the format's
// curve-tool table (MarrowCurveTools.h) when the program starts, so the
// exported Marrow functions reach them without the format including the writer.
#include "animation_format/MarrowCurveTools.h"

namespace marrow {

class curve_editing {
public:
    static const curve_tools Tools;

    static s32 GetResultingDaK32fC32fCurveSize(const curve2* Source);
    // IdentityVector holds IdentityDimension floats (curve_tools says more).
    static curve2* ConvertToDaK32fC32fInPlace(const curve2* Source, const f32* IdentityVector, s32 IdentityDimension,
                                              void* Memory);
    static curve2* ConvertToDaK32fC32f(const curve2* Source, const f32* IdentityVector, s32 IdentityDimension);
    static s32 SetAllKnotValues(curve2* Curve, s32 KnotCount, s32 Dimension, const f32* KnotValues,
                                const f32* ControlValues);
    static s32 ScaleOffsetSwizzle(curve2* Curve, s32 Dimension, const s32* Swizzles, const f32* Scales,
                                  const f32* Offsets);
    // The block: the data record, then each of its arrays in member order,
    // every array starting at a multiple of 4 bytes; arrays that are empty
    // or null get count 0 and no pointer.
    static s32 AggrCurveData(const curve2* Source, void* Memory);
    // The curve2, then AggrCurveData's block; the copy names the program's
    // definition of the format, so it outlives the source's file.
    static curve2* CopyCurve(const curve2* Source);
};

}  // namespace marrow
