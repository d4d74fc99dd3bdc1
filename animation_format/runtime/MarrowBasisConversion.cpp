// Conversion of an animation between axis systems (a 3D panel's camera
// animation is brought into the game's axes when it is loaded).
#include <cmath>

#include "animation_format/MarrowCurve.h"

#include "animation_format/runtime/MarrowRuntime.h"

namespace {

// In a row-major 3x3 the diagonal lies at indices 0, 4 and 8, the multiples of 4.
void BasisIdentity3x3(f32* m) {
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// Row-major 3x3: out := a x b.
void BasisMultiply3x3(const f32* a, const f32* b, f32* out) {
    // The product is gathered here first so that out may be the same array as a or b, which
    // BasisSimilar relies on.
    f32 r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    }
    for (int i = 0; i < 9; ++i) out[i] = r[i];
}

// False for a matrix too close to singular to invert.
bool BasisInvert3x3(const f32* m, f32* out) {
    // Cofactors are taken in double, where a product of two floats is exact, so that only the
    // subtraction can round.
    const double c00 = double(m[4]) * m[8] - double(m[5]) * m[7];
    const double c01 = double(m[5]) * m[6] - double(m[3]) * m[8];
    const double c02 = double(m[3]) * m[7] - double(m[4]) * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // The limit is absolute, so it also depends on the scale: a rotation scaled by 0.00001 has
    // determinant 1e-15 and is refused although its axes are perfectly independent.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double inv = 1.0 / det;
    // The transposed cofactors over the determinant. Unlike the multiply, this writes out while
    // still reading m, so the two must not overlap.
    out[0] = f32(c00 * inv);
    out[1] = f32((double(m[2]) * m[7] - double(m[1]) * m[8]) * inv);
    out[2] = f32((double(m[1]) * m[5] - double(m[2]) * m[4]) * inv);
    out[3] = f32(c01 * inv);
    out[4] = f32((double(m[0]) * m[8] - double(m[2]) * m[6]) * inv);
    out[5] = f32((double(m[2]) * m[3] - double(m[0]) * m[5]) * inv);
    out[6] = f32(c02 * inv);
    out[7] = f32((double(m[1]) * m[6] - double(m[0]) * m[7]) * inv);
    out[8] = f32((double(m[0]) * m[4] - double(m[1]) * m[3]) * inv);
    return true;
}

// With the axes as rows, (a, b, c) x m is a × right + b × up + c × back.
void BasisRows(const f32* right, const f32* up, const f32* back, f32* m) {
    for (int i = 0; i < 3; ++i) {
        m[i] = right[i];
        m[3 + i] = up[i];
        m[6 + i] = back[i];
    }
}

// p x Linear (+ Affine when given), in place.
void BasisMovePoint(f32* p, const f32* linear, const f32* affine) {
    // Each result component needs all three old ones, so p is overwritten only after the loop.
    f32 r[3];
    for (int j = 0; j < 3; ++j) {
        r[j] = p[0] * linear[j] + p[1] * linear[3 + j] + p[2] * linear[6 + j] + (affine != nullptr ? affine[j] : 0.0f);
    }
    for (int j = 0; j < 3; ++j) p[j] = r[j];
}

// m := Inverse x m x Linear: the same map seen in the converted basis.
void BasisSimilar(f32* m, const f32* linear, const f32* inverse) {
    BasisMultiply3x3(inverse, m, m);
    BasisMultiply3x3(m, linear, m);
}

// Quaternion (x, y, z, w) to its rotation matrix and back.
void BasisQuaternionToMatrix(const f32* q, f32* m) {
    // q must have unit length, or the result is no rotation; BasisMoveOrientation normalises
    // before it calls.
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - z * w);
    m[2] = 2 * (x * z + y * w);
    m[3] = 2 * (x * y + z * w);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - x * w);
    m[6] = 2 * (x * z - y * w);
    m[7] = 2 * (y * z + x * w);
    m[8] = 1 - 2 * (x * x + y * y);
}

// The branches exist to divide by a component that is not near zero. A positive trace means w² is
// above 1/4 and s is 4w; otherwise the largest diagonal element picks x, y or z. A half turn about
// x has diagonal 1, -1, -1 and w = 0: the trace is -1, the second branch gets s = 4 and returns
// (1, 0, 0, 0), where the first would divide by zero.
void BasisMatrixToQuaternion(const f32* m, f32* q) {
    const f32 trace = m[0] + m[4] + m[8];
    if (trace > 0.0f) {
        const f32 s = std::sqrt(trace + 1.0f) * 2.0f;
        q[3] = 0.25f * s;
        q[0] = (m[7] - m[5]) / s;
        q[1] = (m[2] - m[6]) / s;
        q[2] = (m[3] - m[1]) / s;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        const f32 s = std::sqrt(1.0f + m[0] - m[4] - m[8]) * 2.0f;
        q[3] = (m[7] - m[5]) / s;
        q[0] = 0.25f * s;
        q[1] = (m[1] + m[3]) / s;
        q[2] = (m[2] + m[6]) / s;
    } else if (m[4] > m[8]) {
        const f32 s = std::sqrt(1.0f + m[4] - m[0] - m[8]) * 2.0f;
        q[3] = (m[2] - m[6]) / s;
        q[0] = (m[1] + m[3]) / s;
        q[1] = 0.25f * s;
        q[2] = (m[5] + m[7]) / s;
    } else {
        const f32 s = std::sqrt(1.0f + m[8] - m[0] - m[4]) * 2.0f;
        q[3] = (m[3] - m[1]) / s;
        q[0] = (m[2] + m[6]) / s;
        q[1] = (m[5] + m[7]) / s;
        q[2] = 0.25f * s;
    }
}

// The rotation seen in the converted basis; the scale of Linear cancels.
void BasisMoveOrientation(f32* q, const f32* linear, const f32* inverse) {
    // The matrix form needs a unit quaternion, so the length is taken out here and multiplied back
    // in at the end. A zero or NaN length leaves q untouched.
    const f32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(length > 0.0f)) return;
    f32 unit[4] = {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
    f32 m[9];
    BasisQuaternionToMatrix(unit, m);
    BasisSimilar(m, linear, inverse);
    f32 r[4];
    BasisMatrixToQuaternion(m, r);
    // Keep the sign of w: a curve's neighbouring keys stay on one side.
    const f32 sign = (r[0] * unit[0] + r[1] * unit[1] + r[2] * unit[2] + r[3] * unit[3]) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) q[i] = r[i] * sign * length;
}

enum BasisCurveRole { BasisOrientation, BasisPosition, BasisScaleShear };

// v must hold one whole key: 3 floats for a position, 4 for an orientation, 9 for scale/shear.
// Positions get no affine part here, because curve values are not placed in the world.
void BasisMoveValue(f32* v, BasisCurveRole role, const f32* linear, const f32* inverse) {
    if (role == BasisPosition) {
        BasisMovePoint(v, linear, nullptr);
    } else if (role == BasisOrientation) {
        BasisMoveOrientation(v, linear, inverse);
    } else {
        BasisSimilar(v, linear, inverse);
    }
}

// The float-stored formats are converted value by value; quantised formats
// store per-component scales that a general basis change mixes, and are left
// as stored.
void BasisMoveCurve(marrow::curve2& curve, BasisCurveRole role, const f32* linear, const f32* inverse) {
    void* object = curve.CurveData.Object;
    if (object == nullptr) return;
    // Floats per key for this role. A curve whose stored layout disagrees leaves values null below
    // and is not changed.
    const s32 dimension = role == BasisOrientation ? 4 : role == BasisPosition ? 3 : 9;
    f32* values = nullptr;
    s32 count = 0;
    switch (static_cast<const marrow::curve_data_header*>(object)->Format) {
        case marrow::CurveFormatDaKeyframes32f: {
            auto* data = static_cast<marrow::curve_data_da_keyframes32f*>(object);
            if (data->Dimension == dimension) {
                values = data->Controls;
                count = data->ControlCount;
            }
            break;
        }
        case marrow::CurveFormatDaK32fC32f: {
            auto* data = static_cast<marrow::curve_data_da_k32f_c32f*>(object);
            // This format is checked by its controls per knot: 10 knots of an orientation need 40
            // controls. The product is formed in 64 bits so that a large knot count cannot
            // overflow.
            if (data->KnotCount > 0 && s64(data->ControlCount) == s64(data->KnotCount) * dimension) {
                values = data->Controls;
                count = data->ControlCount;
            }
            break;
        }
        case marrow::CurveFormatDaConstant32f: {
            auto* data = static_cast<marrow::curve_data_da_constant32f*>(object);
            // A constant curve holds exactly one key.
            if (data->ControlCount == dimension) {
                values = data->Controls;
                count = data->ControlCount;
            }
            break;
        }
        case marrow::CurveFormatD3Constant32f:
            if (dimension == 3) {
                values = static_cast<marrow::curve_data_d3_constant32f*>(object)->Controls;
                count = 3;
            }
            break;
        case marrow::CurveFormatD4Constant32f:
            if (dimension == 4) {
                values = static_cast<marrow::curve_data_d4_constant32f*>(object)->Controls;
                count = 4;
            }
            break;
        default:
            break;
    }
    if (values == nullptr || count < 0) return;
    // Converting the controls is enough for positions and scale/shear: their maps are linear, so
    // any blend of moved controls is the moved blend. The bound skips an incomplete last key: 10
    // floats in fours give two keys and leave two floats alone.
    for (s32 i = 0; i + dimension <= count; i += dimension) BasisMoveValue(values + i, role, linear, inverse);
}

// The tolerance holds for each component by itself, and a difference equal to it still counts as
// near.
bool BasisNear(const f32* a, const f32* b, int n, f32 tolerance) {
    for (int i = 0; i < n; ++i) {
        if (std::fabs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

}  // namespace

bool MarrowComputeBasisConversion(const marrow_file_info* FileInfo, f32 DesiredUnitsPerMeter,
                                  const f32* DesiredOrigin3, const f32* DesiredRight3, const f32* DesiredUp3,
                                  const f32* DesiredBack3, f32* Affine3, f32* Linear3x3, f32* InverseLinear3x3) {
    // The outputs start as the conversion that changes nothing, so a caller that ignores a false
    // return still holds usable matrices. The three output arrays are written unconditionally and
    // must not be null.
    Affine3[0] = Affine3[1] = Affine3[2] = 0.0f;
    BasisIdentity3x3(Linear3x3);
    BasisIdentity3x3(InverseLinear3x3);
    const marrow::art_tool_info* info = FileInfo != nullptr ? FileInfo->ArtToolInfo : nullptr;
    // Written as negated comparisons so that NaN is refused along with zero and negative units.
    if (info == nullptr || !(info->UnitsPerMeter > 0.0f) || !(DesiredUnitsPerMeter > 0.0f)) return false;
    // A file point p has the axis coordinates c with p = c x Source (rows:
    // right, up, back); the wanted point is c x Desired, scaled to the units.
    f32 source[9];
    f32 desired[9];
    f32 sourceInverse[9];
    BasisRows(info->RightVector, info->UpVector, info->BackVector, source);
    BasisRows(DesiredRight3, DesiredUp3, DesiredBack3, desired);
    if (!BasisInvert3x3(source, sourceInverse)) return false;
    f32 linear[9];
    // Since c = p x Source⁻¹, this product maps a file point straight to the wanted axes. With
    // file up (0, 0, 1) and wanted up (0, 1, 0), the point (0, 0, 1) has c = (0, 1, 0) and lands
    // on (0, 1, 0).
    BasisMultiply3x3(sourceInverse, desired, linear);
    // A file with 100 units per metre brought to 1 gives 0.01, so a coordinate of 250 becomes 2.5.
    const f32 scale = DesiredUnitsPerMeter / info->UnitsPerMeter;
    for (f32& v : linear) v *= scale;
    f32 inverse[9];
    // Inverts the matrix with its scale included. The results stay in locals until this has
    // succeeded, so a failure leaves the identities in place.
    if (!BasisInvert3x3(linear, inverse)) return false;
    // The file's origin lands on the wanted origin.
    for (int j = 0; j < 3; ++j) {
        const f32 moved = info->Origin[0] * linear[j] + info->Origin[1] * linear[3 + j] + info->Origin[2] * linear[6 + j];
        Affine3[j] = DesiredOrigin3[j] - moved;
    }
    for (int i = 0; i < 9; ++i) {
        Linear3x3[i] = linear[i];
        InverseLinear3x3[i] = inverse[i];
    }
    return true;
}

// Rewrites the animation in place, so a second call with the same matrices converts it a second
// time.
void MarrowTransformAnimation(marrow_animation* Animation, const f32* Affine3, const f32* Linear3x3,
                              const f32* InverseLinear3x3, f32 AffineTolerance, f32 LinearTolerance) {
    if (Animation == nullptr || Affine3 == nullptr || Linear3x3 == nullptr || InverseLinear3x3 == nullptr) return;
    static const f32 zero[3] = {0.0f, 0.0f, 0.0f};
    f32 identity[9];
    BasisIdentity3x3(identity);
    // The two parts are judged separately because a pure shift needs only the placements, while a
    // change of axes or scale reaches every track.
    const bool linearIsIdentity = BasisNear(Linear3x3, identity, 9, LinearTolerance);
    const bool affineIsZero = BasisNear(Affine3, zero, 3, AffineTolerance);
    if (linearIsIdentity && affineIsZero) return;
    for (s32 g = 0; g < Animation->TrackGroupCount; ++g) {
        marrow::track_group* group = Animation->TrackGroups != nullptr ? Animation->TrackGroups[g].Object : nullptr;
        if (group == nullptr) continue;
        // The group's placement takes the whole map; bone tracks are relative
        // to their parents and take the linear part only.
        marrow::transform& placement = group->InitialPlacement;
        BasisMovePoint(placement.Position, Linear3x3, Affine3);
        if (!linearIsIdentity) {
            BasisMoveOrientation(placement.Orientation, Linear3x3, InverseLinear3x3);
            BasisSimilar(&placement.ScaleShear[0][0], Linear3x3, InverseLinear3x3);
        }
        // Pose builders driven by flags, such as BWP_Dispatch, ignore a position whose flag is
        // clear, so a placement that had none would lose the shift.
        if (!affineIsZero) placement.Flags |= marrow::HasPosition;
        if (linearIsIdentity) continue;
        // A loop's translation is a displacement, not a point, so the affine part does not apply.
        BasisMovePoint(group->LoopTranslation, Linear3x3, nullptr);
        if (group->TransformTracks == nullptr) continue;
        for (s32 t = 0; t < group->TransformTrackCount; ++t) {
            marrow::transform_track& track = group->TransformTracks[t];
            BasisMoveCurve(track.OrientationCurve, BasisOrientation, Linear3x3, InverseLinear3x3);
            BasisMoveCurve(track.PositionCurve, BasisPosition, Linear3x3, InverseLinear3x3);
            BasisMoveCurve(track.ScaleShearCurve, BasisScaleShear, Linear3x3, InverseLinear3x3);
        }
    }
}
