#include "animation_format/MarrowWorldPose.h"

#include <cstring>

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

// Result = [Linear | Position] x Parent, Linear given as three rows.
void Compose(const f32 (&Linear)[3][3], const f32* Position, const f32* Parent, f32* Result) {
    f32 out[16];
    for (s32 row = 0; row < 3; ++row) {
        for (s32 col = 0; col < 3; ++col) {
            out[row * 4 + col] =
                Linear[row][0] * Parent[col] + Linear[row][1] * Parent[4 + col] + Linear[row][2] * Parent[8 + col];
        }
        out[row * 4 + 3] = 0.0f;
    }
    for (s32 col = 0; col < 3; ++col) {
        out[12 + col] = Position[0] * Parent[col] + Position[1] * Parent[4 + col] + Position[2] * Parent[8 + col] +
                        Parent[12 + col];
    }
    out[15] = 1.0f;
    std::memcpy(Result, out, sizeof out);
}

// Scale/shear applies first, then the rotation: rows of S x R.
void ScaleShearRotationRows(const transform& Transform, f32 (&Rows)[3][3]) {
    f32 r[3][3];
    QuaternionRows(Transform.Orientation, r);
    // The stored matrix acts on column vectors; in row form it is transposed.
    for (s32 i = 0; i < 3; ++i) {
        for (s32 j = 0; j < 3; ++j) {
            Rows[i][j] = Transform.ScaleShear[0][i] * r[0][j] + Transform.ScaleShear[1][i] * r[1][j] +
                         Transform.ScaleShear[2][i] * r[2][j];
        }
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
