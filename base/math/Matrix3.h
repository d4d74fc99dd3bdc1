#pragma once
// 3x3 float matrix stored row by row (element (r, c) at index 3r + c),
// multiplying column vectors on the right.
#include <cassert>

#include "base/math/Vector3.h"

class Matrix3
{
public:
    float m[9];

    constexpr Matrix3() : m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }

    static const Matrix3 IDENTITY;
    static const Matrix3 ZERO;

    float* operator[](int row)
    {
        assert(row >= 0 && row < 3);
        return m + 3 * row;
    }
    const float* operator[](int row) const
    {
        assert(row >= 0 && row < 3);
        return m + 3 * row;
    }
    float& operator()(int row, int column)
    {
        assert(row >= 0 && row < 3 && column >= 0 && column < 3);
        return m[3 * row + column];
    }
    float operator()(int row, int column) const
    {
        assert(row >= 0 && row < 3 && column >= 0 && column < 3);
        return m[3 * row + column];
    }

    void SetIdentity() { *this = Matrix3(); }

    Matrix3 operator*(const Matrix3& b) const
    {
        Matrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[3 * i + j] = m[3 * i] * b.m[j] + m[3 * i + 1] * b.m[3 + j] + m[3 * i + 2] * b.m[6 + j];
        return r;
    }
    Vector3 operator*(const Vector3& v) const
    {
        return Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                       m[6] * v.x + m[7] * v.y + m[8] * v.z);
    }

    // Sets this to the rotation by angle about the unit-length axis.
    Matrix3& FromAxisAngle(const Vector3& axis, float angle);
    // ZERO when |determinant| <= FLOAT_EPSILON.
    Matrix3 Inverse() const;
    // Gram-Schmidt on the columns; zero-length columns are not guarded.
    void Orthonormalize();
    // Sets this to Rx(x) * Ry(y) * Rz(z).
    Matrix3& FromEulerAnglesXYZ(float x, float y, float z);
    // Angles with this = Rx(x) Ry(y) Rz(z); false at gimbal lock.
    bool ToEulerAnglesXYZ(float& x, float& y, float& z) const;
    // Angles with this = Ry(y) Rx(x) Rz(z); false at gimbal lock.
    bool ToEulerAnglesYXZ(float& y, float& x, float& z) const;
};

inline constexpr Matrix3 Matrix3::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Matrix3 Matrix3::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
