#pragma once
// The runtime's record of one transform track bound to a model's bone: the
// kinds of its three curves, its time-0 transform (where constant curves are
// read from while sampling) and the sampler chosen for it at bind time.
#include "animation_format/MarrowDataType.h"

namespace marrow {

struct sample_context;
struct transform_track;
struct bound_transform_track;

// Writes the bone's world matrix from the track at the context's time and
// the parent's world matrix (16 floats each).
using track_sampler = void(const sample_context& Context, const transform_track& Track,
                           const bound_transform_track& Binding, const transform& RestTransform,
                           const f32* ParentMatrix, f32* ResultMatrix);

// Kinds of one curve, 2 bits each in CurveKinds.
enum curve_kind : u8 {
    CurveKindIdentity = 0,
    CurveKindConstant = 1,  // constant and not identity
    CurveKindKeyframed = 2,
    CurveKindBSpline = 3,
};

enum curve_kind_shift : u8 {
    PositionCurveKindShift = 0,
    OrientationCurveKindShift = 2,
    ScaleShearCurveKindShift = 4,
};

inline u8 GetCurveKind(u8 CurveKinds, curve_kind_shift Shift) { return u8((CurveKinds >> Shift) & 3); }

struct bound_transform_track {
    const transform_track* SourceTrack;
    u8 CurveKinds;
    transform ConstantTransform;  // the track sampled at time 0
    track_sampler* Sampler;
};

}  // namespace marrow
