#pragma once
// A transform's parts in vector lanes, so blends work on whole registers:
// the position (lane 3 zero), the orientation, and the scale/shear's nine
// floats as two vectors and one float. Each part is loaded and stored at its
// own offset and width, as the samplers write it, so the processor forwards
// those writes to these loads. Each lane keeps the arithmetic of its own
// scalar component.
#include <cstddef>
#include <cstring>

#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowVector4.h"

namespace marrow {

struct transform_lanes {
    vector4 Position;
    vector4 Orientation;
    vector4 ScaleShear[2];  // floats 0-3 and 4-7 of the matrix
    f32 ScaleShear8;
};

inline transform_lanes LoadTransformLanes(const transform& T) {
    transform_lanes lanes;
    lanes.Position = Load3(T.Position);
    lanes.Orientation = Load4(T.Orientation);
    std::memcpy(lanes.ScaleShear, T.ScaleShear, sizeof lanes.ScaleShear);
    lanes.ScaleShear8 = T.ScaleShear[2][2];
    return lanes;
}

inline void StoreTransformLanes(transform& T, const transform_lanes& Lanes) {
    Store3(T.Position, Lanes.Position);
    Store4(T.Orientation, Lanes.Orientation);
    std::memcpy(T.ScaleShear, Lanes.ScaleShear, sizeof Lanes.ScaleShear);
    T.ScaleShear[2][2] = Lanes.ScaleShear8;
}

// CompleteTransform in lanes: the identity in every part the flags leave out.
inline transform_lanes CompleteTransformLanes(const transform& T) {
    transform_lanes lanes;
    lanes.Position = T.Flags & HasPosition ? Load3(T.Position) : vector4{0.0f, 0.0f, 0.0f, 0.0f};
    lanes.Orientation = T.Flags & HasOrientation ? Load4(T.Orientation) : vector4{0.0f, 0.0f, 0.0f, 1.0f};
    if (T.Flags & HasScaleShear) {
        std::memcpy(lanes.ScaleShear, T.ScaleShear, sizeof lanes.ScaleShear);
        lanes.ScaleShear8 = T.ScaleShear[2][2];
    } else {
        lanes.ScaleShear[0] = vector4{1.0f, 0.0f, 0.0f, 0.0f};
        lanes.ScaleShear[1] = vector4{1.0f, 0.0f, 0.0f, 0.0f};
        lanes.ScaleShear8 = 1.0f;
    }
    return lanes;
}

}  // namespace marrow
