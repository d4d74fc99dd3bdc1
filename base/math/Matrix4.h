/*
 * Provides the 4x4 transform that joins a Matrix3 and a translation and applies them to points and
 * four-component vectors. Products return new matrices, and in a * b the right-hand transform acts
 * first. The block setters change only their own elements, so a transform can be assembled in
 * either order on top of the identity that the default constructor gives.
 */
#pragma once
// 4x4 float matrix stored row by row (element (r, c) at index 4r + c),
// multiplying column vectors on the right; the translation is the fourth
// column. Equality is bitwise over the 16 floats.
#include <cassert>
#include <cstring>

#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"

class Matrix4
{
public:
    float m[16];

    constexpr Matrix4()
        : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }
    // Places the 3x3 block in an otherwise identity matrix, so there is no translation. Being
    // explicit, it keeps a Matrix3 from silently turning into a Matrix4.
    constexpr explicit Matrix4(const Matrix3& r)
        : m{r.m[0], r.m[1], r.m[2], 0.0f, r.m[3], r.m[4], r.m[5], 0.0f,
            r.m[6], r.m[7], r.m[8], 0.0f, 0.0f,   0.0f,   0.0f,   1.0f}
    {
    }

    static const Matrix4 IDENTITY;
    static const Matrix4 ZERO;

    // Returns a pointer to the row so that a second [] picks the column; only the row is asserted,
    // and a column past 3 runs into the next row.
    float* operator[](int row)
    {
        assert(row >= 0 && row < 4);
        return m + 4 * row;
    }
    const float* operator[](int row) const
    {
        assert(row >= 0 && row < 4);
        return m + 4 * row;
    }
    float& operator()(int row, int column)
    {
        assert(row >= 0 && row < 4 && column >= 0 && column < 4);
        return m[4 * row + column];
    }
    float operator()(int row, int column) const
    {
        assert(row >= 0 && row < 4 && column >= 0 && column < 4);
        return m[4 * row + column];
    }

    void SetIdentity() { *this = Matrix4(); }

    // A matrix holding -0 differs from one holding +0 although their values compare equal, while
    // two NaNs with the same bits match. Matrices computed along different routes may therefore
    // differ by rounding alone.
    bool operator==(const Matrix4& b) const { return std::memcmp(m, b.m, sizeof(m)) == 0; }
    bool operator!=(const Matrix4& b) const { return !(*this == b); }

    Matrix4 operator*(const Matrix4& b) const
    {
        // The result is built in a separate matrix because every element of both operands is read
        // for several outputs; this also keeps m = m * m correct.
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
        {
            const float* a = m + 4 * i;
            for (int j = 0; j < 4; ++j)
                r.m[4 * i + j] = a[0] * b.m[j] + a[1] * b.m[4 + j] + a[2] * b.m[8 + j] + a[3] * b.m[12 + j];
        }
        return r;
    }
    // Uses all four rows, so w takes part: with w = 0 the translation column drops out, with w = 1
    // it is added in full.
    Vector4 operator*(const Vector4& v) const
    {
        return Vector4(m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w,
                       m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * v.w,
                       m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * v.w,
                       m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15] * v.w);
    }
    // The point p transformed; the fourth row is ignored (no division by w).
    Vector3 operator*(const Vector3& p) const
    {
        // Takes p as having w = 1, so a translation of (5, 0, 0) moves (1, 2, 3) to (6, 2, 3). For
        // a perspective matrix use the Vector4 product and divide by its w.
        return Vector3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                       m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    }

    Matrix4 Transpose() const;
    // Adjugate over determinant; ZERO when |determinant| <= FLOAT_EPSILON.
    Matrix4 Inverse() const;

    // Replaces the offset rather than adding to it; the 3x3 block and the fourth row stay as they
    // are.
    void SetTranslation(const Vector3& t)
    {
        m[3] = t.x;
        m[7] = t.y;
        m[11] = t.z;
    }
    Vector3 GetTranslation() const { return Vector3(m[3], m[7], m[11]); }
    // Upper-left 3x3 only; the other seven elements stay as they are.
    void SetMatrix3(const Matrix3& r)
    {
        m[0] = r.m[0], m[1] = r.m[1], m[2] = r.m[2];
        m[4] = r.m[3], m[5] = r.m[4], m[6] = r.m[5];
        m[8] = r.m[6], m[9] = r.m[7], m[10] = r.m[8];
    }
    // Copies the block as it stands, so any scale in it is carried along with the rotation.
    Matrix3 GetMatrix3() const { return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]); }
};

inline constexpr Matrix4 Matrix4::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Matrix4 Matrix4::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
