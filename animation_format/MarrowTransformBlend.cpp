/*
 * Mixes two transforms part by part in vector lanes and writes the result only after both are
 * read, so it may alias either input; the public functions differ in whether parts with clear
 * flags load as stored or as the identity.
 */
#include "animation_format/MarrowTransformBlend.h"

#include <cmath>

#include "animation_format/MarrowTransformLanes.h"

namespace marrow {

namespace {

void BlendLanes(transform* Result, u32 Flags, const transform_lanes& A, f32 Weight, const transform_lanes& B) {
    const f32 keep = 1.0f - Weight;
    // A quaternion and its negation are the same rotation, so a negative dot flips B's sign to
    // take the shorter way: Weight 0.25 then gives 0.75 * A - 0.25 * B.
    const f32 toward = Dot4InOrder(A.Orientation, B.Orientation) < 0.0f ? -Weight : Weight;
    const vector4 k = Splat4(keep);
    const vector4 w = Splat4(Weight);
    transform_lanes out;
    out.Position = k * A.Position + w * B.Position;
    out.Orientation = k * A.Orientation + Splat4(toward) * B.Orientation;
    out.ScaleShear[0] = k * A.ScaleShear[0] + w * B.ScaleShear[0];
    out.ScaleShear[1] = k * A.ScaleShear[1] + w * B.ScaleShear[1];
    out.ScaleShear8 = keep * A.ScaleShear8 + Weight * B.ScaleShear8;
    const f32 squared = Dot4InOrder(out.Orientation, out.Orientation);
    // A zero sum cannot be normalised and stays zero.
    if (squared > 0.0f) {
        out.Orientation *= Splat4(1.0f / std::sqrt(squared));
    }
    Result->Flags = Flags;
    StoreTransformLanes(*Result, out);
}

}  // namespace

void LinearBlendTransform(transform* Result, const transform& A, f32 Weight, const transform& B) {
    BlendLanes(Result, A.Flags | B.Flags, LoadTransformLanes(A), Weight, LoadTransformLanes(B));
}

void LinearBlendCompletedTransforms(transform* Result, const transform& A, f32 Weight, const transform& B) {
    constexpr u32 parts = HasPosition | HasOrientation | HasScaleShear;
    BlendLanes(Result, (A.Flags | B.Flags) & parts, CompleteTransformLanes(A), Weight, CompleteTransformLanes(B));
}

}  // namespace marrow
