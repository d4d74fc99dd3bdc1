#include "animation_format/MarrowWorldPose.h"

#include <cstring>

#include "animation_format/MarrowTransformLanes.h"

namespace marrow {

namespace {

// Rows of the rotation for a unit quaternion (x, y, z, w), row-vector form.
void QuaternionRows(const f32* q, f32 (&r)[3][3]) {
    const f32 x = q[0], y = q[1], z = q[2], w = q[3];
    const f32 xx = x * x, yy = y * y, zz = z * z;
    const f32 xy = x * y, xz = x * z, yz = y * z;
    const f32 wx = w * x, wy = w * y, wz = w * z;
    r[0][0] = 1 - 2 * (yy + zz), r[0][1] = 2 * (xy + wz), r[0][2] = 2 * (xz - wy);
    r[1][0] = 2 * (xy - wz), r[1][1] = 1 - 2 * (xx + zz), r[1][2] = 2 * (yz + wx);
    r[2][0] = 2 * (xz + wy), r[2][1] = 2 * (yz - wx), r[2][2] = 1 - 2 * (xx + yy);
}

// Result = [Linear | Position] x Parent, Linear given as three rows. Row by
// row in vector lanes, each lane summing as the scalar product would; the
// parent is read whole before the result is written, so they may alias.
void Compose(const f32 (&Linear)[3][3], const f32* Position, const f32* Parent, f32* Result) {
    constexpr vector4_bits axisLanes = {~0u, ~0u, ~0u, 0u};
    const vector4 p0 = Load4(Parent), p1 = Load4(Parent + 4), p2 = Load4(Parent + 8), p3 = Load4(Parent + 12);
    vector4 rows[4];
    for (s32 row = 0; row < 3; ++row) {
        const vector4 r = Splat4(Linear[row][0]) * p0 + Splat4(Linear[row][1]) * p1 + Splat4(Linear[row][2]) * p2;
        rows[row] = SelectLanes(axisLanes, r, Splat4(0.0f));
    }
    const vector4 t = Splat4(Position[0]) * p0 + Splat4(Position[1]) * p1 + Splat4(Position[2]) * p2 + p3;
    rows[3] = SelectLanes(axisLanes, t, Splat4(1.0f));
    std::memcpy(Result, rows, sizeof rows);
}

// Scale/shear applies first, then the rotation: rows of S x R.
void ScaleShearRotationRows(const transform& Transform, f32 (&Rows)[3][3]) {
    f32 r[3][3];
    QuaternionRows(Transform.Orientation, r);
    // The stored matrix acts on column vectors; in row form it is transposed.
    const vector4 r0 = Load3(r[0]), r1 = Load3(r[1]), r2 = Load3(r[2]);
    for (s32 i = 0; i < 3; ++i) {
        Store3(Rows[i], Splat4(Transform.ScaleShear[0][i]) * r0 + Splat4(Transform.ScaleShear[1][i]) * r1 +
                            Splat4(Transform.ScaleShear[2][i]) * r2);
    }
}

}  // namespace

void BuildIdentityWorldPoseOnly(const f32* ParentMatrix, f32* ResultMatrix) {
    if (ResultMatrix != ParentMatrix) {
        std::memcpy(ResultMatrix, ParentMatrix, sizeof(f32) * 16);
    }
}

void BuildPositionWorldPoseOnly(const f32* Position, const f32* ParentMatrix, f32* ResultMatrix) {
    constexpr f32 identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Compose(identity, Position, ParentMatrix, ResultMatrix);
}

void BuildPositionOrientationWorldPoseOnly(const f32* Position, const f32* Orientation, const f32* ParentMatrix,
                                           f32* ResultMatrix) {
    f32 r[3][3];
    QuaternionRows(Orientation, r);
    Compose(r, Position, ParentMatrix, ResultMatrix);
}

void BuildFullWorldPoseOnly(const transform& Transform, const f32* ParentMatrix, f32* ResultMatrix) {
    f32 rows[3][3];
    ScaleShearRotationRows(Transform, rows);
    Compose(rows, Transform.Position, ParentMatrix, ResultMatrix);
}

void BWP_Dispatch(const transform& Transform, const f32* ParentMatrix, f32* ResultMatrix) {
    if (Transform.Flags & HasScaleShear) {
        BuildFullWorldPoseOnly(Transform, ParentMatrix, ResultMatrix);
    } else if (Transform.Flags & HasOrientation) {
        BuildPositionOrientationWorldPoseOnly(Transform.Position, Transform.Orientation, ParentMatrix, ResultMatrix);
    } else if (Transform.Flags & HasPosition) {
        BuildPositionWorldPoseOnly(Transform.Position, ParentMatrix, ResultMatrix);
    } else {
        BuildIdentityWorldPoseOnly(ParentMatrix, ResultMatrix);
    }
}

void BuildCompositeTransform4x4(const transform& Transform, f32* ResultMatrix) {
    constexpr f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f32 rows[3][3];
    ScaleShearRotationRows(Transform, rows);
    Compose(rows, Transform.Position, identity, ResultMatrix);
}

}  // namespace marrow
