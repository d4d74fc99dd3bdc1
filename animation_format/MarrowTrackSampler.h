#pragma once
// Track sampling: a bone's local transform or world matrix from its
// transform track at the control's current time. A sampler is chosen once
// per track when an animation is bound to a model: the cheapest one that
// fits the kinds of the track's three curves. Specialised samplers are
// reached only through GetTrackSamplerFor, which never hands them a track
// with keyframed curves.
#include "animation_format/MarrowBSpline.h"
#include "animation_format/MarrowBoundTransformTrack.h"

namespace marrow {

struct sample_context {
    f32 LocalClock;     // clamped by the runtime to 0 .. the animation's duration
    f32 LocalDuration;  // the duration of every curve, for looping
    u8 WrapsAtStart;    // curves continue past their start into their own end
    u8 WrapsAtEnd;      // curves continue past their end into their own start
    s32 FrameIndex;     // the keyframe of keyframed curves
};

enum curve_character : s32 {
    CurveCharacterIdentity = 0,
    CurveCharacterConstant = 1,
    CurveCharacterAnimated = 2,
};

// FrameIndex = LocalClock / TimeStep truncated; at LocalClock == Duration
// exactly, Duration / TimeStep rounded. Saturates instead of overflowing;
// a time step that is not positive gives frame 0.
void SetContextFrameIndex(sample_context* Context, f32 LocalClock, f32 Duration, f32 TimeStep);

s32 CurveKnotCharacter(const curve2& Curve);
// Identity 0, constant 1, keyframed 2, B-spline 3 (per curve).
u8 GetCurveKindOf(const curve2& Curve);
// The three kinds packed as the binding records them.
u8 GetTrackCurveKinds(const transform_track& Track);

track_sampler* GetTrackSamplerFor(const transform_track& Track);
track_sampler* GetTrackSamplerUUU();
track_sampler* GetTrackSamplerSSS();
track_sampler* GetTrackSamplerIII();
track_sampler* GetTrackSamplerIIU();

// What the runtime does when it binds a track: kinds, time-0 transform, sampler.
void BindTransformTrack(const transform_track& Track, bound_transform_track* Binding);

// One curve at the context's time: identity and constant curves give their
// value, keyframed curves the control of FrameIndex (clamped to the curve's
// keys), other curves their B-spline. A curve whose dimension is not
// Dimension gives the identity vector.
void EvaluateCurve(const sample_context& Context, s32 Dimension, const curve2& Curve, f32* Result,
                   const f32* IdentityVector, bool Normalize);

// Local transforms. Flags bits of the present components are ORed into Result.
void SampleTrackUUULocal(const sample_context& Context, const transform_track& Track,
                         const bound_transform_track& Binding, transform* Result);
void SampleTrackUUULocalAtTime0(const transform_track& Track, transform* Result);
void SampleTrackPOLocal(const sample_context& Context, const transform_track& Track,
                        const bound_transform_track& Binding, f32* Position, f32* Orientation);

// The window of one B-spline curve as last gathered, for a caller that
// samples the same track at clock after clock (the runtime's controls): it
// is gathered again only when the clock's knot or the wrapping changes, so
// the results are those of sampling afresh. Controls is the caller's buffer
// of WindowControlCount floats; the window assumes the curve's data does not
// change while it is kept.
struct curve_window {
    s32 Knot;  // -1 until first gathered
    f32 Duration;
    u8 WrapsAtStart;
    u8 WrapsAtEnd;
    const f32* ti;
    const f32* pi;
    f32 Knots[WindowKnotCapacity];
    f32* Controls;
};

// An empty window over the caller's control buffer.
void InitCurveWindow(curve_window* Window, f32* Controls);

// SampleTrackUUULocal with a window per component (position, orientation,
// scale/shear); a null window, or any curve kind but B-spline, samples as
// SampleTrackUUULocal does.
void SampleTrackUUULocalWindowed(const sample_context& Context, const transform_track& Track,
                                 const bound_transform_track& Binding, curve_window* const Windows[3],
                                 transform* Result);

// World matrices.
void SampleTrackUUUAtTime0(const sample_context& Context, const transform_track& Track,
                           const bound_transform_track& Binding, const transform& RestTransform,
                           const f32* ParentMatrix, f32* ResultMatrix);
void SampleTrackUUUBlendWithTime0(const sample_context& Context, const transform_track& Track,
                                  const bound_transform_track& Binding, const transform& RestTransform,
                                  const f32* ParentMatrix, f32* ResultMatrix, f32 Weight);

// Track queries.
bool TransformTrackHasKeyframedCurves(const transform_track& Track);
bool TransformTrackIsAnimated(const transform_track& Track);
bool TransformTrackIsIdentity(const transform_track& Track);

// The first track group named like the model (ASCII case folded); with no
// match, Index is the track group count and the result false.
bool FindTrackGroupForModel(const marrow_animation& Animation, const char* ModelName, s32* Index);

}  // namespace marrow
