#pragma once
// B-spline windows and evaluation. An evaluator gets ti, pointing at knot i
// of a window, and pi, pointing at control point i, and reads the knot
// times ti[-d] .. ti[d-1] and the control points pi[-d] .. pi[0] (each
// dimension floats). Windows are gathered from any stored format, extended
// past the curve's ends by repeating its end values or by continuing into a
// neighbouring curve when the animation loops.
#include "animation_format/MarrowCurve.h"

namespace marrow {

constexpr s32 MaximumBSplineDegree = 3;
// Fixed window buffers of the curve evaluators: cubic curves of up to 9 components.
constexpr s32 MaximumWindowDimension = 9;
constexpr s32 WindowKnotCapacity = 2 * MaximumBSplineDegree;
constexpr s32 WindowControlCapacity = 2 * MaximumBSplineDegree * MaximumWindowDimension;

using bspline_evaluator = void(const f32* ti, const f32* pi, f32 Time, f32* Result);
using general_bspline_evaluator = void(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time,
                                       f32* Result);

// [degree][dimension]; present for dimensions 1, 2, 3, 4, 9 (normalised:
// row 0 as in Evaluators, rows 1-3 for dimensions 3 and 4 only).
extern bspline_evaluator* const Evaluators[4][10];
extern bspline_evaluator* const NormalizedEvaluators[4][10];
extern general_bspline_evaluator* const GeneralEvaluators[4];

#define MARROW_DECLARE_BSPLINE(Name) void Name(const f32* ti, const f32* pi, f32 Time, f32* Result);
#define MARROW_DECLARE_BSPLINE_ROW(Degree)            \
    MARROW_DECLARE_BSPLINE(SampleBSpline##Degree##x1) \
    MARROW_DECLARE_BSPLINE(SampleBSpline##Degree##x2) \
    MARROW_DECLARE_BSPLINE(SampleBSpline##Degree##x3) \
    MARROW_DECLARE_BSPLINE(SampleBSpline##Degree##x4) \
    MARROW_DECLARE_BSPLINE(SampleBSpline##Degree##x9)
MARROW_DECLARE_BSPLINE_ROW(0)
MARROW_DECLARE_BSPLINE_ROW(1)
MARROW_DECLARE_BSPLINE_ROW(2)
MARROW_DECLARE_BSPLINE_ROW(3)
MARROW_DECLARE_BSPLINE(SampleBSpline1x3n)
MARROW_DECLARE_BSPLINE(SampleBSpline2x3n)
MARROW_DECLARE_BSPLINE(SampleBSpline3x3n)
MARROW_DECLARE_BSPLINE(SampleBSpline1x4n)
MARROW_DECLARE_BSPLINE(SampleBSpline2x4n)
MARROW_DECLARE_BSPLINE(SampleBSpline3x4n)
#undef MARROW_DECLARE_BSPLINE_ROW
#undef MARROW_DECLARE_BSPLINE

void SampleBSpline0xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result);
void SampleBSpline1xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result);
void SampleBSpline2xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result);
void SampleBSpline3xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result);

// Dispatch with range checks: a degree above 3 is logged and writes nothing;
// dimensions without a specialised evaluator go to the general one.
void SampleBSpline(s32 Degree, s32 Dimension, bool Normalize, const f32* ti, const f32* pi, f32 Time, f32* Result);
// No checks: for dimensions 3 and 4 and degrees 0 to 3 only.
void UncheckedSampleBSpline(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result);
void UncheckedSampleBSplineN(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result);

// Gathers the window around KnotIndex into the buffers (a knot buffer of
// 2d floats and a control buffer of 2d x Dimension floats, at least one
// knot's worth for degree 0). Returns true when the window had to be filled
// at either end. Curves with no knots, or whose dimension is not Dimension,
// give a window of identity values. Prior and following curves may be null.
bool ConstructBSplineBuffers(s32 Dimension, const curve2* PriorCurve, const curve2& Curve, const curve2* FollowingCurve,
                             f32 PriorDuration, f32 CurveDuration, f32 FollowingDuration, s32 KnotIndex,
                             f32* KnotBuffer, f32* ControlBuffer, const f32** ti, const f32** pi,
                             const f32* IdentityVector);

// Negates each of Count quaternions whose dot product with the previous
// (already adjusted) one is negative.
void MakeQuaternionsContinuous(s32 Count, f32* Quaternions);

// Floats a window's control buffer needs for the curve at this dimension:
// 0 for a curve the evaluators cannot take (degree above 3, dimension
// outside 1 .. the buffers' capacity).
s32 WindowControlCount(const curve2& Curve, s32 Dimension);

// The window of one curve, ready for an evaluator, in a knot buffer of
// WindowKnotCapacity floats and a control buffer of WindowControlCount
// floats: false when the curve cannot be evaluated that way (degree above
// 3, dimension above the buffers' capacity). Only the controls an evaluator
// reads are gathered.
bool BuildCurveWindow(const curve2& Curve, s32 Dimension, bool Normalize, bool WrapsAtStart, bool WrapsAtEnd,
                      f32 CurveDuration, s32 KnotIndex, f32* KnotBuffer, f32* ControlBuffer, const f32** ti,
                      const f32** pi, const f32* IdentityVector);

// Evaluate one curve. Identity curves copy the identity vector, constant
// ones their control point; a curve that cannot be evaluated is logged and
// leaves the result untouched.
void EvaluateCurveAtKnotIndex(s32 Dimension, bool Normalize, bool WrapsAtStart, const curve2& Curve, bool WrapsAtEnd,
                              f32 CurveDuration, s32 KnotIndex, f32 Time, f32* Result, const f32* IdentityVector);
void EvaluateCurveAtT(s32 Dimension, bool Normalize, bool WrapsAtStart, const curve2& Curve, bool WrapsAtEnd,
                      f32 CurveDuration, f32 Time, f32* Result, const f32* IdentityVector);

// Vector operations. Normalising a zero vector leaves it unchanged.
f32 VectorLengthSquaredN(s32 Dimension, const f32* Vector);
f32 VectorLengthN(s32 Dimension, const f32* Vector);
void VectorScaleN(s32 Dimension, f32 Scale, f32* Vector);
void NormalizeN(s32 Dimension, f32* Vector);
// One Newton step toward unit length; assumes the vector is close to it.
void NormalizeCloseToOne3(f32* Vector);
f32 VectorLengthSquared4(const f32* Vector);
f32 LengthFactor4(const f32* Vector);
void VectorScale4(f32 Scale, f32* Vector);
void Normalize4(f32* Vector);
// A / B for B > 0; 0 for B == 0 (a zero-length knot interval).
f32 FastDivGreater0(f32 A, f32 B);

// Basis coefficients at Time for the window at ti.
f32 LinearCoefficient(const f32* ti, f32 Time);
void LinearCoefficients(const f32* ti, f32 Time, f32* Coefficients);
void QuadraticCoefficients(const f32* ti, f32 Time, f32* Coefficients);
void CubicCoefficients(const f32* ti, f32 Time, f32* Coefficients);

}  // namespace marrow
