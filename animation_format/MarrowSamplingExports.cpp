/*
 * Gives the marrow sampling and curve operations a second set of entry points that take pointers,
 * numbers and int32 flags instead of C++ references and bools. Every function here is one call:
 * flags become bool by a test against zero, pointers are dereferenced where the inner operation
 * takes a reference, and a bool answer comes back as 1 or 0. Nothing is stored between calls, so
 * results leave through the return value or through memory that the caller supplies. The families
 * of similar B-spline functions are stamped out by macros that are undefined again right after
 * use.
 */
#include "animation_format/MarrowSamplingExports.h"

using namespace marrow;

// Name must match a function with exactly these four parameters. The unqualified call finds it
// through the using directive above, so SampleBSpline2x3 yields MarrowSampleBSpline2x3, which
// calls marrow's SampleBSpline2x3.
#define MARROW_EXPORT_BSPLINE(Name) \
    void Marrow##Name(const f32* ti, const f32* pi, f32 Time, f32* Result) { Name(ti, pi, Time, Result); }
// Degree has to be a literal digit, because an operand of ## is pasted without being
// macro-expanded first. With 3, the first line pastes to SampleBSpline3x1 before the inner macro
// sees it.
#define MARROW_EXPORT_BSPLINE_ROW(Degree)            \
    MARROW_EXPORT_BSPLINE(SampleBSpline##Degree##x1) \
    MARROW_EXPORT_BSPLINE(SampleBSpline##Degree##x2) \
    MARROW_EXPORT_BSPLINE(SampleBSpline##Degree##x3) \
    MARROW_EXPORT_BSPLINE(SampleBSpline##Degree##x4) \
    MARROW_EXPORT_BSPLINE(SampleBSpline##Degree##x9)
// Four rows of five widths make 20 functions. The x3n and x4n forms are listed singly since they
// start at degree 1.
MARROW_EXPORT_BSPLINE_ROW(0)
MARROW_EXPORT_BSPLINE_ROW(1)
MARROW_EXPORT_BSPLINE_ROW(2)
MARROW_EXPORT_BSPLINE_ROW(3)
MARROW_EXPORT_BSPLINE(SampleBSpline1x3n)
MARROW_EXPORT_BSPLINE(SampleBSpline2x3n)
MARROW_EXPORT_BSPLINE(SampleBSpline3x3n)
MARROW_EXPORT_BSPLINE(SampleBSpline1x4n)
MARROW_EXPORT_BSPLINE(SampleBSpline2x4n)
MARROW_EXPORT_BSPLINE(SampleBSpline3x4n)
#undef MARROW_EXPORT_BSPLINE_ROW
#undef MARROW_EXPORT_BSPLINE

#define MARROW_EXPORT_GENERAL(Degree)                                                                          \
    void MarrowSampleBSpline##Degree##xN(const f32* ti, const f32* pi, s32 Dimension, s32 Normalize, f32 Time, \
                                         f32* Result) {                                                        \
        SampleBSpline##Degree##xN(ti, pi, Dimension, Normalize != 0, Time, Result);                            \
    }
MARROW_EXPORT_GENERAL(0)
MARROW_EXPORT_GENERAL(1)
MARROW_EXPORT_GENERAL(2)
MARROW_EXPORT_GENERAL(3)
#undef MARROW_EXPORT_GENERAL

void MarrowSampleBSpline(s32 Degree, s32 Dimension, s32 Normalize, const f32* ti, const f32* pi, f32 Time,
                         f32* Result) {
    // A nonzero Normalize counts as true, so 2 or -1 acts the same as 1.
    SampleBSpline(Degree, Dimension, Normalize != 0, ti, pi, Time, Result);
}
void MarrowUncheckedSampleBSpline(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result) {
    UncheckedSampleBSpline(Degree, Dimension, ti, pi, Time, Result);
}
void MarrowUncheckedSampleBSplineN(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result) {
    UncheckedSampleBSplineN(Degree, Dimension, ti, pi, Time, Result);
}
s32 MarrowConstructBSplineBuffers(s32 Dimension, const curve2* PriorCurve, const curve2* Curve,
                                  const curve2* FollowingCurve, f32 PriorDuration, f32 CurveDuration,
                                  f32 FollowingDuration, s32 KnotIndex, f32* KnotBuffer, f32* ControlBuffer,
                                  const f32** ti, const f32** pi, const f32* IdentityVector) {
    // Curve is dereferenced here and must not be null, while PriorCurve and FollowingCurve travel
    // on as pointers, unchanged.
    return ConstructBSplineBuffers(Dimension, PriorCurve, *Curve, FollowingCurve, PriorDuration, CurveDuration,
                                   FollowingDuration, KnotIndex, KnotBuffer, ControlBuffer, ti, pi, IdentityVector)
               ? 1
               : 0;
}
void MarrowEvaluateCurveAtT(s32 Dimension, s32 Normalize, s32 WrapsAtStart, const curve2* Curve, s32 WrapsAtEnd,
                            f32 CurveDuration, f32 Time, f32* Result, const f32* IdentityVector) {
    EvaluateCurveAtT(Dimension, Normalize != 0, WrapsAtStart != 0, *Curve, WrapsAtEnd != 0, CurveDuration, Time, Result,
                     IdentityVector);
}
void MarrowEvaluateCurveAtKnotIndex(s32 Dimension, s32 Normalize, s32 WrapsAtStart, const curve2* Curve, s32 WrapsAtEnd,
                                    f32 CurveDuration, s32 KnotIndex, f32 Time, f32* Result,
                                    const f32* IdentityVector) {
    // Unlike MarrowEvaluateCurveAtT, the caller supplies the knot index along with Time.
    EvaluateCurveAtKnotIndex(Dimension, Normalize != 0, WrapsAtStart != 0, *Curve, WrapsAtEnd != 0, CurveDuration,
                             KnotIndex, Time, Result, IdentityVector);
}

void MarrowSampleTrackUUULocal(const sample_context* Context, const transform_track* Track,
                               const bound_transform_track* Binding, marrow_transform* Result) {
    // Context, Track and Binding must all point at live objects, since they become references
    // before the call.
    SampleTrackUUULocal(*Context, *Track, *Binding, Result);
}
void MarrowSampleTrackPOLocal(const sample_context* Context, const transform_track* Track,
                              const bound_transform_track* Binding, f32* Position, f32* Orientation) {
    SampleTrackPOLocal(*Context, *Track, *Binding, Position, Orientation);
}
void MarrowSampleTrackUUULocalAtTime0(const transform_track* Track, marrow_transform* Result) {
    // Takes neither context nor binding, so a track alone is enough.
    SampleTrackUUULocalAtTime0(*Track, Result);
}
// Of the five getters, just this one looks at a track; the others take no argument.
track_sampler* MarrowGetTrackSamplerFor(const transform_track* Track) { return GetTrackSamplerFor(*Track); }
track_sampler* MarrowGetTrackSamplerUUU() { return GetTrackSamplerUUU(); }
track_sampler* MarrowGetTrackSamplerSSS() { return GetTrackSamplerSSS(); }
track_sampler* MarrowGetTrackSamplerIII() { return GetTrackSamplerIII(); }
track_sampler* MarrowGetTrackSamplerIIU() { return GetTrackSamplerIIU(); }
s32 MarrowTransformTrackHasKeyframedCurves(const transform_track* Track) {
    return TransformTrackHasKeyframedCurves(*Track) ? 1 : 0;
}
s32 MarrowTransformTrackIsAnimated(const transform_track* Track) { return TransformTrackIsAnimated(*Track) ? 1 : 0; }
s32 MarrowTransformTrackIsIdentity(const transform_track* Track) { return TransformTrackIsIdentity(*Track) ? 1 : 0; }
s32 MarrowFindTrackGroupForModel(const marrow_animation* Animation, const char* ModelName, s32* TrackGroupIndex) {
    // The return value is the 0 or 1 answer, not an index; the index goes through TrackGroupIndex.
    // Animation must not be null.
    return FindTrackGroupForModel(*Animation, ModelName, TrackGroupIndex) ? 1 : 0;
}
