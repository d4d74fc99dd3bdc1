/*
 * Declares the pointer-and-int32 entry points at global scope, so the marrow types in the
 * signatures are written with their namespace. The fixed-width B-spline declarations come from
 * macros that mirror the ones generating the bodies, and both lists must change together. Because
 * C++ overloads on parameter types, a signature altered only here still compiles as a new function
 * and shows up as an unresolved symbol when something calls it.
 */
#pragma once
// Exported forms of B-spline evaluation and track sampling: plain forwards
// to the marrow:: operations of the same name; booleans as int32 0 or 1.
#include "animation_format/MarrowTrackSampler.h"

// The semicolon is part of the macro, which is why the uses below have none.
#define MARROW_DECLARE_EXPORTED_BSPLINE(Name) void Marrow##Name(const f32* ti, const f32* pi, f32 Time, f32* Result);
// Keep the widths the same as in the defining row macro: a width added only here would be declared
// without a body.
#define MARROW_DECLARE_EXPORTED_BSPLINE_ROW(Degree)            \
    MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline##Degree##x1) \
    MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline##Degree##x2) \
    MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline##Degree##x3) \
    MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline##Degree##x4) \
    MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline##Degree##x9)
// Rows 0 to 3 declare 20 functions and the single lines after them add 6, making 26.
MARROW_DECLARE_EXPORTED_BSPLINE_ROW(0)
MARROW_DECLARE_EXPORTED_BSPLINE_ROW(1)
MARROW_DECLARE_EXPORTED_BSPLINE_ROW(2)
MARROW_DECLARE_EXPORTED_BSPLINE_ROW(3)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline1x3n)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline2x3n)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline3x3n)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline1x4n)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline2x4n)
MARROW_DECLARE_EXPORTED_BSPLINE(SampleBSpline3x4n)
#undef MARROW_DECLARE_EXPORTED_BSPLINE_ROW
#undef MARROW_DECLARE_EXPORTED_BSPLINE

void MarrowSampleBSpline0xN(const f32* ti, const f32* pi, s32 Dimension, s32 Normalize, f32 Time, f32* Result);
// The xN forms take the width at run time as Dimension, after the ti and pi pointers.
void MarrowSampleBSpline1xN(const f32* ti, const f32* pi, s32 Dimension, s32 Normalize, f32 Time, f32* Result);
void MarrowSampleBSpline2xN(const f32* ti, const f32* pi, s32 Dimension, s32 Normalize, f32 Time, f32* Result);
void MarrowSampleBSpline3xN(const f32* ti, const f32* pi, s32 Dimension, s32 Normalize, f32 Time, f32* Result);
// Here Degree, Dimension and Normalize come first. All three are s32, so swapping two of them
// compiles without complaint.
void MarrowSampleBSpline(s32 Degree, s32 Dimension, s32 Normalize, const f32* ti, const f32* pi, f32 Time, f32* Result);
void MarrowUncheckedSampleBSpline(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result);
void MarrowUncheckedSampleBSplineN(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result);
// ti and pi are pointers to pointers, so the call can hand back arrays of the type that the
// sampling functions above take under the same names.
s32 MarrowConstructBSplineBuffers(s32 Dimension, const marrow::curve2* PriorCurve, const marrow::curve2* Curve,
                                  const marrow::curve2* FollowingCurve, f32 PriorDuration, f32 CurveDuration,
                                  f32 FollowingDuration, s32 KnotIndex, f32* KnotBuffer, f32* ControlBuffer,
                                  const f32** ti, const f32** pi, const f32* IdentityVector);
// The two wrap flags sit on either side of Curve, so check the order when passing them.
void MarrowEvaluateCurveAtT(s32 Dimension, s32 Normalize, s32 WrapsAtStart, const marrow::curve2* Curve, s32 WrapsAtEnd,
                            f32 CurveDuration, f32 Time, f32* Result, const f32* IdentityVector);
// KnotIndex stands between CurveDuration and Time; as int and float convert silently, a swapped
// pair would still compile.
void MarrowEvaluateCurveAtKnotIndex(s32 Dimension, s32 Normalize, s32 WrapsAtStart, const marrow::curve2* Curve,
                                    s32 WrapsAtEnd, f32 CurveDuration, s32 KnotIndex, f32 Time, f32* Result,
                                    const f32* IdentityVector);

void MarrowSampleTrackUUULocal(const marrow::sample_context* Context, const marrow::transform_track* Track,
                               const marrow::bound_transform_track* Binding, marrow_transform* Result);
// Position and orientation go to two separate float arrays here, rather than into one
// marrow_transform.
void MarrowSampleTrackPOLocal(const marrow::sample_context* Context, const marrow::transform_track* Track,
                              const marrow::bound_transform_track* Binding, f32* Position, f32* Orientation);
void MarrowSampleTrackUUULocalAtTime0(const marrow::transform_track* Track, marrow_transform* Result);
marrow::track_sampler* MarrowGetTrackSamplerFor(const marrow::transform_track* Track);
marrow::track_sampler* MarrowGetTrackSamplerUUU();
marrow::track_sampler* MarrowGetTrackSamplerSSS();
marrow::track_sampler* MarrowGetTrackSamplerIII();
marrow::track_sampler* MarrowGetTrackSamplerIIU();
s32 MarrowTransformTrackHasKeyframedCurves(const marrow::transform_track* Track);
s32 MarrowTransformTrackIsAnimated(const marrow::transform_track* Track);
s32 MarrowTransformTrackIsIdentity(const marrow::transform_track* Track);
// Test the result against 0 before using the index.
s32 MarrowFindTrackGroupForModel(const marrow_animation* Animation, const char* ModelName, s32* TrackGroupIndex);
