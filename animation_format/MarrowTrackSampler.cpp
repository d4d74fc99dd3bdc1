/*
 * Samples transform tracks at a given time, giving either a local transform or a world matrix
 * built on a parent matrix. A track is bound first: BindTransformTrack sorts its three curves into
 * identity, constant, keyframed or B-spline, stores their values at time 0 and picks a sampler
 * function. Later calls read that binding together with a sample_context, which supplies the clock
 * and wrapping for splines and the frame index for keyframed curves. Splines gather a window of
 * knots and controls around the clock and pass it to an evaluator; the windowed variant keeps that
 * window between calls in storage supplied by the caller.
 */
#include "animation_format/MarrowTrackSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_format/MarrowTransformBlend.h"
#include "animation_format/MarrowWorldPose.h"

namespace marrow {

namespace {

void CopyIdentity(s32 Dimension, const f32* Identity, f32* Out) { std::memcpy(Out, Identity, sizeof(f32) * Dimension); }

// The control point of one key: clamped to the curve's keys, and the
// identity vector when the curve has none of this dimension.
void ControlOfKnot(const curve2& Curve, s32 Knot, s32 Dimension, f32* Result, const f32* Identity) {
    if (CurveIsIdentity(Curve)) {
        CopyIdentity(Dimension, Identity, Result);
        return;
    }
    // Without knot times the number of keys has to be derived from the controls. With ControlCount
    // 12 and Dimension 4 there are 3 keys, so Knot 7 is clamped to 2 and the copy starts at float
    // 8. Left-over floats that do not fill a key are dropped by the division.
    if (const curve_data_da_k32f_c32f* raw = CurveGetContentsOfDaK32fC32f(Curve); raw && raw->KnotCount == 0) {
        // Keyframes without knot times: the controls are Dimension floats per key.
        const s32 count = raw->Controls ? std::max(raw->ControlCount, 0) / Dimension : 0;
        // Also protects the clamp below: with no keys its upper bound would be -1, under the lower
        // bound, which std::clamp does not allow.
        if (count == 0) {
            CopyIdentity(Dimension, Identity, Result);
            return;
        }
        // The index is widened to 64 bits before multiplying, so a large key number cannot
        // overflow the product.
        std::memcpy(Result, raw->Controls + s64(std::clamp(Knot, 0, count - 1)) * Dimension, sizeof(f32) * Dimension);
        return;
    }
    const s32 count = CurveGetKnotCount(Curve);
    // Result has room for Dimension floats, so a curve of another dimension is replaced by the
    // identity instead of being extracted into it.
    if (count <= 0 || CurveGetDimensionUnchecked(Curve) != Dimension) {
        CopyIdentity(Dimension, Identity, Result);
        return;
    }
    CurveExtractKnotValues(Curve, std::clamp(Knot, 0, count - 1), 1, nullptr, Result, Identity);
}

// The B-spline of a curve at the context's time (wrapping as the context
// says); the identity vector when the curve cannot be evaluated so.
template <s32 Dimension, bool Normalize>
void EvaluateBSpline(const sample_context& Context, const curve2& Curve, f32* Result, const f32* Identity) {
    // ti and pi may point into these local arrays, so they have to be used up before the function
    // returns.
    f32 knots[WindowKnotCapacity];
    f32 controls[WindowControlCapacity];
    const f32* ti;
    const f32* pi;
    const s32 knot = CurveFindKnot(Curve, Context.LocalClock);
    if (!BuildCurveWindow(Curve, Dimension, Normalize, Context.WrapsAtStart, Context.WrapsAtEnd, Context.LocalDuration,
                          knot, knots, controls, &ti, &pi, Identity)) {
        CopyIdentity(Dimension, Identity, Result);
        return;
    }
    const s32 degree = CurveGetDegree(Curve);
    // Dimension and Normalize are template arguments, so only the table in use is compiled in and
    // no test remains at run time. Here the normalizing table serves the four-component
    // orientation curves.
    if constexpr (Normalize) {
        NormalizedEvaluators[degree][Dimension](ti, pi, Context.LocalClock, Result);
    } else {
        Evaluators[degree][Dimension](ti, pi, Context.LocalClock, Result);
    }
}

// Samples one component by the Kind stored in the binding, without classifying the curve again.
// Kind and Constant must therefore come from a binding made for this same curve; a stale one would
// pick the wrong branch.
template <s32 Dimension, bool Normalize>
void SampleComponent(const sample_context& Context, u8 Kind, const curve2& Curve, const f32* Constant, f32* Result,
                     const f32* Identity) {
    switch (Kind) {
        case CurveKindIdentity:
            CopyIdentity(Dimension, Identity, Result);
            break;
        case CurveKindConstant:
            std::memcpy(Result, Constant, sizeof(f32) * Dimension);
            break;
        // Takes the key at FrameIndex without blending towards the next, so the context needs its
        // frame index set before a keyframed curve is sampled.
        case CurveKindKeyframed:
            ControlOfKnot(Curve, Context.FrameIndex, Dimension, Result, Identity);
            break;
        default:
            EvaluateBSpline<Dimension, Normalize>(Context, Curve, Result, Identity);
            break;
    }
}

// EvaluateBSpline over a kept window: the window is gathered only when
// the knot or the context's wrapping differs from the last time.
template <s32 Dimension, bool Normalize>
void EvaluateWindowed(const sample_context& Context, const curve2& Curve, curve_window& Window, f32* Result,
                      const f32* Identity) {
    const s32 knot = CurveFindKnot(Curve, Context.LocalClock);
    // These values and the knot are what the gathered window depends on besides the curve. The
    // curve itself is not compared, so one window must stay with one curve, or be reset by
    // InitCurveWindow before serving another.
    if (knot != Window.Knot || Context.LocalDuration != Window.Duration ||
        Context.WrapsAtStart != Window.WrapsAtStart || Context.WrapsAtEnd != Window.WrapsAtEnd) {
        // The build writes into the window's own buffers. Marking it empty first means that after
        // a failure the next call gathers again instead of trusting partly written data; the real
        // knot is stored only after success.
        Window.Knot = -1;
        if (!BuildCurveWindow(Curve, Dimension, Normalize, Context.WrapsAtStart, Context.WrapsAtEnd,
                              Context.LocalDuration, knot, Window.Knots, Window.Controls, &Window.ti, &Window.pi,
                              Identity)) {
            CopyIdentity(Dimension, Identity, Result);
            return;
        }
        Window.Knot = knot;
        Window.Duration = Context.LocalDuration;
        Window.WrapsAtStart = Context.WrapsAtStart;
        Window.WrapsAtEnd = Context.WrapsAtEnd;
    }
    const s32 degree = CurveGetDegree(Curve);
    if constexpr (Normalize) {
        NormalizedEvaluators[degree][Dimension](Window.ti, Window.pi, Context.LocalClock, Result);
    } else {
        Evaluators[degree][Dimension](Window.ti, Window.pi, Context.LocalClock, Result);
    }
}

template <s32 Dimension, bool Normalize>
void SampleComponentWindowed(const sample_context& Context, u8 Kind, const curve2& Curve, const f32* Constant,
                             curve_window* Window, f32* Result, const f32* Identity) {
    // A null window is allowed and leads to the path that gathers afresh on each call. The other
    // kinds have nothing to keep, so they ignore the window.
    if (Kind == CurveKindBSpline && Window) {
        EvaluateWindowed<Dimension, Normalize>(Context, Curve, *Window, Result, Identity);
    } else {
        SampleComponent<Dimension, Normalize>(Context, Kind, Curve, Constant, Result, Identity);
    }
}

void SampleTrackIII(const sample_context&, const transform_track&, const bound_transform_track&, const transform&,
                    const f32* Parent, f32* Result) {
    BuildIdentityWorldPoseOnly(Parent, Result);
}

void SampleTrackCII(const sample_context&, const transform_track&, const bound_transform_track& Binding,
                    const transform&, const f32* Parent, f32* Result) {
    BuildPositionWorldPoseOnly(Binding.ConstantTransform.Position, Parent, Result);
}

void SampleTrackCCI(const sample_context&, const transform_track&, const bound_transform_track& Binding,
                    const transform&, const f32* Parent, f32* Result) {
    BuildPositionOrientationWorldPoseOnly(Binding.ConstantTransform.Position, Binding.ConstantTransform.Orientation,
                                          Parent, Result);
}

// Calls the spline evaluator directly, with no test of the curve's kind. That holds because
// GetTrackSamplerFor sends any track with a keyframed curve to SampleTrackUUU before the table is
// consulted. The constant position was stored at binding time.
void SampleTrackCAI(const sample_context& Context, const transform_track& Track, const bound_transform_track& Binding,
                    const transform&, const f32* Parent, f32* Result) {
    f32 orientation[4];
    EvaluateBSpline<4, true>(Context, Track.OrientationCurve, orientation, CurveIdentityOrientation);
    BuildPositionOrientationWorldPoseOnly(Binding.ConstantTransform.Position, orientation, Parent, Result);
}

void SampleTrackAII(const sample_context& Context, const transform_track& Track, const bound_transform_track&,
                    const transform&, const f32* Parent, f32* Result) {
    f32 position[3];
    EvaluateBSpline<3, false>(Context, Track.PositionCurve, position, CurveIdentityPosition);
    BuildPositionWorldPoseOnly(position, Parent, Result);
}

void SampleTrackACI(const sample_context& Context, const transform_track& Track, const bound_transform_track& Binding,
                    const transform&, const f32* Parent, f32* Result) {
    f32 position[3];
    EvaluateBSpline<3, false>(Context, Track.PositionCurve, position, CurveIdentityPosition);
    BuildPositionOrientationWorldPoseOnly(position, Binding.ConstantTransform.Orientation, Parent, Result);
}

void SampleTrackAAI(const sample_context& Context, const transform_track& Track, const bound_transform_track&,
                    const transform&, const f32* Parent, f32* Result) {
    f32 position[3];
    f32 orientation[4];
    EvaluateBSpline<3, false>(Context, Track.PositionCurve, position, CurveIdentityPosition);
    EvaluateBSpline<4, true>(Context, Track.OrientationCurve, orientation, CurveIdentityOrientation);
    BuildPositionOrientationWorldPoseOnly(position, orientation, Parent, Result);
}

// The general sampler: it handles any mix of kinds by going through a full local transform, which
// is why the table falls back on it.
void SampleTrackUUU(const sample_context& Context, const transform_track& Track, const bound_transform_track& Binding,
                    const transform&, const f32* Parent, f32* Result) {
    transform local;
    // SampleTrackUUULocal adds flags with OR, so an uninitialized value here would leave stray
    // bits set.
    local.Flags = 0;
    SampleTrackUUULocal(Context, Track, Binding, &local);
    BWP_Dispatch(local, Parent, Result);
}

// Uses the rest transform alone; neither track, binding nor context is read.
void SampleTrackSSS(const sample_context&, const transform_track&, const bound_transform_track&, const transform& Rest,
                    const f32* Parent, f32* Result) {
    BWP_Dispatch(Rest, Parent, Result);
}

// Looks at the scale/shear curve only and treats position and orientation as identity whatever
// their curves hold. It classifies the curve itself and does not use the binding.
void SampleTrackIIU(const sample_context& Context, const transform_track& Track, const bound_transform_track&,
                    const transform&, const f32* Parent, f32* Result) {
    const curve2& curve = Track.ScaleShearCurve;
    if (CurveIsIdentity(curve)) {
        BuildIdentityWorldPoseOnly(Parent, Result);
        return;
    }
    // The full builder receives the whole transform, so the unused parts need identity values:
    // zero-initialization clears the position, and setting the last orientation component to 1
    // makes the unit quaternion.
    transform local{};
    local.Flags = HasScaleShear;
    local.Orientation[3] = 1.0f;
    if (CurveIsKeyframed(curve)) {
        ControlOfKnot(curve, Context.FrameIndex, 9, &local.ScaleShear[0][0], CurveIdentityScaleShear);
    } else {
        EvaluateCurve(Context, 9, curve, &local.ScaleShear[0][0], CurveIdentityScaleShear, false);
    }
    BuildFullWorldPoseOnly(local, Parent, Result);
}

// Indexed by character(scale/shear) + 3 x character(orientation) + 9 x character(position).
constexpr s32 SamplerIndex(s32 Position, s32 Orientation, s32 ScaleShear) {
    // Characters 1, 2, 0 for position, orientation and scale/shear give 0 + 3 * 2 + 9 * 1 = 15.
    // Each character has to stay within 0 to 2, so that the largest index is 26.
    return ScaleShear + 3 * Orientation + 9 * Position;
}

struct sampler_table {
    track_sampler* Entries[27];
    constexpr sampler_table() : Entries() {
        // Filling with the general sampler first leaves no null entry. The seven combinations set
        // afterwards all have identity scale/shear; the other twenty keep SampleTrackUUU.
        for (track_sampler*& entry : Entries) {
            entry = SampleTrackUUU;
        }
        constexpr s32 I = CurveCharacterIdentity, C = CurveCharacterConstant, A = CurveCharacterAnimated;
        Entries[SamplerIndex(I, I, I)] = SampleTrackIII;
        Entries[SamplerIndex(C, I, I)] = SampleTrackCII;
        Entries[SamplerIndex(C, C, I)] = SampleTrackCCI;
        Entries[SamplerIndex(C, A, I)] = SampleTrackCAI;
        Entries[SamplerIndex(A, I, I)] = SampleTrackAII;
        Entries[SamplerIndex(A, C, I)] = SampleTrackACI;
        Entries[SamplerIndex(A, A, I)] = SampleTrackAAI;
    }
};
constexpr sampler_table Samplers;

// Saturating float-to-int for frame numbers.
s32 FrameNumber(f32 Value) {
    // The negated comparison is also true for NaN, which becomes 0, while values at or below the
    // lower limit become the smallest integer. Casting an out-of-range float directly would be
    // undefined. The limit is written as a subtraction because 2147483648 does not fit a 32-bit
    // literal.
    if (!(Value > -2147483648.0f)) {
        return std::isnan(Value) ? 0 : s32(-2147483647 - 1);
    }
    return Value >= 2147483648.0f ? 2147483647 : s32(Value);
}

}  // namespace

// Prepares the frame index that keyframed curves read. The result may lie outside the stored keys,
// which ControlOfKnot corrects by clamping.
void SetContextFrameIndex(sample_context* Context, f32 LocalClock, f32 Duration, f32 TimeStep) {
    // Negated so that a NaN step takes this branch too, along with zero and negative ones.
    if (!(TimeStep > 0.0f)) {
        Context->FrameIndex = 0;
    } else if (LocalClock == Duration) {
        // At the very end the quotient is rounded: a result of 29.9999 gives frame 30 instead of
        // 29. Elsewhere it is cut off, so clock 0.25 with step 0.1 gives frame 2.
        Context->FrameIndex = FrameNumber(Duration / TimeStep + 0.5f);
    } else {
        Context->FrameIndex = FrameNumber(LocalClock / TimeStep);
    }
}

s32 CurveKnotCharacter(const curve2& Curve) {
    // Identity has to be tested first, since the next test is true for identity curves as well.
    if (CurveIsIdentity(Curve)) {
        return CurveCharacterIdentity;
    }
    return CurveIsConstantOrIdentity(Curve) ? CurveCharacterConstant : CurveCharacterAnimated;
}

u8 GetCurveKindOf(const curve2& Curve) {
    if (CurveIsIdentity(Curve)) {
        return CurveKindIdentity;
    }
    if (CurveIsConstantOrIdentity(Curve)) {
        return CurveKindConstant;
    }
    // This split is missing from CurveKnotCharacter, which calls keyframed curves animated; the
    // kind needs it because the two are evaluated differently.
    return CurveIsKeyframed(Curve) ? CurveKindKeyframed : CurveKindBSpline;
}

u8 GetTrackCurveKinds(const transform_track& Track) {
    // Packs three kinds into one byte, each at its own shift; GetCurveKind takes them out again
    // with the same shifts. A new kind must still fit between neighbouring shifts.
    return u8(GetCurveKindOf(Track.PositionCurve) << PositionCurveKindShift |
              GetCurveKindOf(Track.OrientationCurve) << OrientationCurveKindShift |
              GetCurveKindOf(Track.ScaleShearCurve) << ScaleShearCurveKindShift);
}

track_sampler* GetTrackSamplerFor(const transform_track& Track) {
    // Has to come before the lookup: the table sees a keyframed curve as merely animated and could
    // return a sampler that evaluates it as a spline.
    if (TransformTrackHasKeyframedCurves(Track)) {
        return SampleTrackUUU;
    }
    return Samplers
        .Entries[SamplerIndex(CurveKnotCharacter(Track.PositionCurve), CurveKnotCharacter(Track.OrientationCurve),
                              CurveKnotCharacter(Track.ScaleShearCurve))];
}

// Hands out functions that are local to this file. SampleTrackSSS and SampleTrackIIU do not appear
// in the table, so GetTrackSamplerFor never returns them and a caller has to ask for them here.
track_sampler* GetTrackSamplerUUU() { return SampleTrackUUU; }
track_sampler* GetTrackSamplerSSS() { return SampleTrackSSS; }
track_sampler* GetTrackSamplerIII() { return SampleTrackIII; }
track_sampler* GetTrackSamplerIIU() { return SampleTrackIIU; }

// The binding keeps a pointer to the track, not a copy, so the track must outlive it. If a curve
// is changed, bind again, or the stored kinds, constants and sampler no longer match.
void BindTransformTrack(const transform_track& Track, bound_transform_track* Binding) {
    Binding->SourceTrack = &Track;
    Binding->CurveKinds = GetTrackCurveKinds(Track);
    // Filled for animated curves too, with their first key, because the time-0 samplers below use
    // it as a complete pose.
    SampleTrackUUULocalAtTime0(Track, &Binding->ConstantTransform);
    Binding->Sampler = GetTrackSamplerFor(Track);
}

// Works from the curve alone, without a binding, at the price of classifying it on every call.
// Normalize affects the spline path only; constant and keyframed values are returned as
// ControlOfKnot gives them.
void EvaluateCurve(const sample_context& Context, s32 Dimension, const curve2& Curve, f32* Result,
                   const f32* IdentityVector, bool Normalize) {
    if (CurveIsIdentity(Curve) || CurveIsConstantOrIdentity(Curve)) {
        ControlOfKnot(Curve, 0, Dimension, Result, IdentityVector);
        return;
    }
    if (CurveIsKeyframed(Curve)) {
        ControlOfKnot(Curve, Context.FrameIndex, Dimension, Result, IdentityVector);
        return;
    }
    f32 knots[WindowKnotCapacity];
    f32 controls[WindowControlCapacity];
    const f32* ti;
    const f32* pi;
    const s32 knot = CurveFindKnot(Curve, Context.LocalClock);
    if (!BuildCurveWindow(Curve, Dimension, Normalize, Context.WrapsAtStart, Context.WrapsAtEnd, Context.LocalDuration,
                          knot, knots, controls, &ti, &pi, IdentityVector)) {
        CopyIdentity(Dimension, IdentityVector, Result);
        return;
    }
    // Dimension is known only at run time here, so this goes through SampleBSpline instead of the
    // tables used by the templates above.
    SampleBSpline(CurveGetDegree(Curve), Dimension, Normalize, ti, pi, Context.LocalClock, Result);
}

// Writes all three components, identity ones included, but only adds to Result->Flags. The caller
// has to give the flags a starting value.
void SampleTrackUUULocal(const sample_context& Context, const transform_track& Track,
                         const bound_transform_track& Binding, transform* Result) {
    const u8 kinds = Binding.CurveKinds;
    const transform& constant = Binding.ConstantTransform;
    const u8 position = GetCurveKind(kinds, PositionCurveKindShift);
    const u8 orientation = GetCurveKind(kinds, OrientationCurveKindShift);
    const u8 scaleShear = GetCurveKind(kinds, ScaleShearCurveKindShift);
    SampleComponent<3, false>(Context, position, Track.PositionCurve, constant.Position, Result->Position,
                              CurveIdentityPosition);
    SampleComponent<4, true>(Context, orientation, Track.OrientationCurve, constant.Orientation, Result->Orientation,
                             CurveIdentityOrientation);
    SampleComponent<9, false>(Context, scaleShear, Track.ScaleShearCurve, &constant.ScaleShear[0][0],
                              &Result->ScaleShear[0][0], CurveIdentityScaleShear);
    // Flags follow the kind, not the sampled value: a spline that fell back to the identity vector
    // still sets its flag.
    Result->Flags |= (position != CurveKindIdentity ? HasPosition : 0u) |
                     (orientation != CurveKindIdentity ? HasOrientation : 0u) |
                     (scaleShear != CurveKindIdentity ? HasScaleShear : 0u);
}

void InitCurveWindow(curve_window* Window, f32* Controls) {
    *Window = curve_window{};
    // No window has been gathered yet; -1 makes the first evaluation differ from any found knot
    // and so build one. The Controls buffer belongs to the caller and has to live as long as the
    // window.
    Window->Knot = -1;
    Window->Controls = Controls;
}

void SampleTrackUUULocalWindowed(const sample_context& Context, const transform_track& Track,
                                 const bound_transform_track& Binding, curve_window* const Windows[3],
                                 transform* Result) {
    const u8 kinds = Binding.CurveKinds;
    const transform& constant = Binding.ConstantTransform;
    const u8 position = GetCurveKind(kinds, PositionCurveKindShift);
    const u8 orientation = GetCurveKind(kinds, OrientationCurveKindShift);
    const u8 scaleShear = GetCurveKind(kinds, ScaleShearCurveKindShift);
    // Windows are taken in the order position, orientation, scale/shear. Each has to stay with its
    // own component and track from call to call, since reuse is decided without looking at the
    // curve.
    SampleComponentWindowed<3, false>(Context, position, Track.PositionCurve, constant.Position, Windows[0],
                                      Result->Position, CurveIdentityPosition);
    SampleComponentWindowed<4, true>(Context, orientation, Track.OrientationCurve, constant.Orientation, Windows[1],
                                     Result->Orientation, CurveIdentityOrientation);
    SampleComponentWindowed<9, false>(Context, scaleShear, Track.ScaleShearCurve, &constant.ScaleShear[0][0],
                                      Windows[2], &Result->ScaleShear[0][0], CurveIdentityScaleShear);
    Result->Flags |= (position != CurveKindIdentity ? HasPosition : 0u) |
                     (orientation != CurveKindIdentity ? HasOrientation : 0u) |
                     (scaleShear != CurveKindIdentity ? HasScaleShear : 0u);
}

void SampleTrackUUULocalAtTime0(const transform_track& Track, transform* Result) {
    // Starts the flags afresh, unlike the clock-based samplers, so Result may be uninitialized on
    // entry.
    Result->Flags = 0;
    ControlOfKnot(Track.PositionCurve, 0, 3, Result->Position, CurveIdentityPosition);
    ControlOfKnot(Track.OrientationCurve, 0, 4, Result->Orientation, CurveIdentityOrientation);
    ControlOfKnot(Track.ScaleShearCurve, 0, 9, &Result->ScaleShear[0][0], CurveIdentityScaleShear);
    if (!CurveIsIdentity(Track.PositionCurve)) {
        Result->Flags |= HasPosition;
    }
    if (!CurveIsIdentity(Track.OrientationCurve)) {
        Result->Flags |= HasOrientation;
        // Stored keys need not have unit length, and the samplers that use the constant
        // orientation do not normalize it again. The identity is already a unit quaternion and
        // skips this.
        Normalize4(Result->Orientation);
    }
    if (!CurveIsIdentity(Track.ScaleShearCurve)) {
        Result->Flags |= HasScaleShear;
    }
}

// For callers that need just position and orientation: scale/shear is not sampled, no flags are
// reported, and the binding is ignored in favour of the curves.
void SampleTrackPOLocal(const sample_context& Context, const transform_track& Track, const bound_transform_track&,
                        f32* Position, f32* Orientation) {
    EvaluateCurve(Context, 3, Track.PositionCurve, Position, CurveIdentityPosition, false);
    EvaluateCurve(Context, 4, Track.OrientationCurve, Orientation, CurveIdentityOrientation, true);
}

void SampleTrackUUUAtTime0(const sample_context&, const transform_track&, const bound_transform_track& Binding,
                           const transform&, const f32* ParentMatrix, f32* ResultMatrix) {
    // The binding already holds the time-0 pose, so no curve is read.
    BWP_Dispatch(Binding.ConstantTransform, ParentMatrix, ResultMatrix);
}

void SampleTrackUUUBlendWithTime0(const sample_context& Context, const transform_track& Track,
                                  const bound_transform_track& Binding, const transform&, const f32* ParentMatrix,
                                  f32* ResultMatrix, f32 Weight) {
    transform local;
    local.Flags = 0;
    SampleTrackUUULocal(Context, Track, Binding, &local);
    // Blends in local space, before the parent is applied. The output is also the first input, so
    // LinearBlendTransform has to cope with both being the same object.
    LinearBlendTransform(&local, local, Weight, Binding.ConstantTransform);
    BWP_Dispatch(local, ParentMatrix, ResultMatrix);
}

// One keyframed curve is enough, because the specialized samplers treat every animated curve as a
// spline.
bool TransformTrackHasKeyframedCurves(const transform_track& Track) {
    return CurveIsKeyframed(Track.PositionCurve) || CurveIsKeyframed(Track.OrientationCurve) ||
           CurveIsKeyframed(Track.ScaleShearCurve);
}

// A single curve that is neither constant nor identity makes the track animated, keyframed curves
// included.
bool TransformTrackIsAnimated(const transform_track& Track) {
    return !(CurveIsConstantOrIdentity(Track.PositionCurve) && CurveIsConstantOrIdentity(Track.OrientationCurve) &&
             CurveIsConstantOrIdentity(Track.ScaleShearCurve));
}

bool TransformTrackIsIdentity(const transform_track& Track) {
    return CurveIsIdentity(Track.PositionCurve) && CurveIsIdentity(Track.OrientationCurve) &&
           CurveIsIdentity(Track.ScaleShearCurve);
}

// Finds the first track group whose name equals ModelName, ignoring ASCII case. Groups without a
// name are skipped, and a null ModelName matches none.
bool FindTrackGroupForModel(const marrow_animation& Animation, const char* ModelName, s32* Index) {
    const s32 count = Animation.TrackGroups ? std::max(Animation.TrackGroupCount, 0) : 0;
    // Folds only A to Z, independent of locale; other bytes have to match exactly.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (s32 i = 0; i < count; ++i) {
        const track_group* group = Animation.TrackGroups[i];
        const char* name = group ? group->Name : nullptr;
        if (!name || !ModelName) {
            continue;
        }
        const char* a = name;
        const char* b = ModelName;
        while (*a && fold(*a) == fold(*b)) {
            ++a, ++b;
        }
        // Both strings must end together: "Hero" against "Hero2" stops with one at its end and the
        // other at '2', which is no match.
        if (*a == 0 && *b == 0) {
            *Index = i;
            return true;
        }
    }
    *Index = count;
    // On failure the index is one past the last group, or 0 when there are none, so callers should
    // go by the return value and not the index.
    return false;
}

}  // namespace marrow
