#include "animation_format/MarrowTransformBlend.h"

#include <cmath>

namespace marrow {

void LinearBlendTransform(transform* Result, const transform& A, f32 Weight, const transform& B) {
    const f32 keep = 1.0f - Weight;
    transform out;
    out.Flags = A.Flags | B.Flags;
    for (s32 i = 0; i < 3; ++i) {
        out.Position[i] = keep * A.Position[i] + Weight * B.Position[i];
    }
    const f32 dot = A.Orientation[0] * B.Orientation[0] + A.Orientation[1] * B.Orientation[1] +
                    A.Orientation[2] * B.Orientation[2] + A.Orientation[3] * B.Orientation[3];
    const f32 toward = dot < 0.0f ? -Weight : Weight;
    f32 squared = 0.0f;
    for (s32 i = 0; i < 4; ++i) {
        out.Orientation[i] = keep * A.Orientation[i] + toward * B.Orientation[i];
        squared += out.Orientation[i] * out.Orientation[i];
    }
    if (squared > 0.0f) {
        const f32 scale = 1.0f / std::sqrt(squared);
        for (f32& component : out.Orientation) {
            component *= scale;
        }
    }
    for (s32 r = 0; r < 3; ++r) {
        for (s32 c = 0; c < 3; ++c) {
            out.ScaleShear[r][c] = keep * A.ScaleShear[r][c] + Weight * B.ScaleShear[r][c];
        }
    }
    *Result = out;
}

}  // namespace marrow
