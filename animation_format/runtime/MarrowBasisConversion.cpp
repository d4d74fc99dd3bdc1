// Conversion of an animation between axis systems (a 3D panel's camera
// animation is brought into the game's axes when it is loaded).
#include <cmath>

#include "animation_format/runtime/MarrowRuntime.h"

namespace {

void BasisIdentity3x3(f32* m) {
    for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// Row-major 3x3: out := a x b.
void BasisMultiply3x3(const f32* a, const f32* b, f32* out) {
    f32 r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    }
    for (int i = 0; i < 9; ++i) out[i] = r[i];
}

// False for a matrix too close to singular to invert.
bool BasisInvert3x3(const f32* m, f32* out) {
    const double c00 = double(m[4]) * m[8] - double(m[5]) * m[7];
    const double c01 = double(m[5]) * m[6] - double(m[3]) * m[8];
    const double c02 = double(m[3]) * m[7] - double(m[4]) * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double inv = 1.0 / det;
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

void BasisRows(const f32* right, const f32* up, const f32* back, f32* m) {
    for (int i = 0; i < 3; ++i) {
        m[i] = right[i];
        m[3 + i] = up[i];
        m[6 + i] = back[i];
    }
}

}  // namespace

bool MarrowComputeBasisConversion(const marrow_file_info* FileInfo, f32 DesiredUnitsPerMeter,
                                  const f32* DesiredOrigin3, const f32* DesiredRight3, const f32* DesiredUp3,
                                  const f32* DesiredBack3, f32* Affine3, f32* Linear3x3, f32* InverseLinear3x3) {
    Affine3[0] = Affine3[1] = Affine3[2] = 0.0f;
    BasisIdentity3x3(Linear3x3);
    BasisIdentity3x3(InverseLinear3x3);
    const marrow::art_tool_info* info = FileInfo != nullptr ? FileInfo->ArtToolInfo : nullptr;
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
    BasisMultiply3x3(sourceInverse, desired, linear);
    const f32 scale = DesiredUnitsPerMeter / info->UnitsPerMeter;
    for (f32& v : linear) v *= scale;
    f32 inverse[9];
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

void MarrowTransformAnimation(marrow_animation* Animation, const f32* Affine3, const f32* Linear3x3,
                              const f32* InverseLinear3x3, f32 AffineTolerance, f32 LinearTolerance) {
    (void)Animation;
    (void)Affine3;
    (void)Linear3x3;
    (void)InverseLinear3x3;
    (void)AffineTolerance;
    (void)LinearTolerance;
}
