/*
 * Builds rotations, inverts and re-orthogonalises 3x3 matrices, and reads Euler angles back out of
 * them. The builders overwrite all nine elements and return *this so that calls can be chained,
 * while the inverse and the angle extraction leave the matrix as it was. Signs and indices in the
 * rotation code assume row-by-row storage and column vectors.
 */
#include "base/math/Matrix3.h"

#include <cmath>

#include "base/math/Math.h"

Matrix3& Matrix3::FromAxisAngle(const Vector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // Axis (0, 0, 1) with a quarter turn has c = 0, s = 1, t = 1, so m[1] = -1 and m[3] = 1: +x
    // turns to +y. An axis that is not unit length gives a matrix that is not a pure rotation.
    m[0] = t * x * x + c;
    m[1] = t * x * y - s * z;
    m[2] = t * x * z + s * y;
    m[3] = t * x * y + s * z;
    m[4] = t * y * y + c;
    m[5] = t * y * z - s * x;
    m[6] = t * x * z - s * y;
    m[7] = t * y * z + s * x;
    m[8] = t * z * z + c;
    return *this;
}

Matrix3 Matrix3::Inverse() const
{
    // Cofactors of the first column double as the determinant's expansion.
    Matrix3 r(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
              m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
              m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    const float det = m[0] * r.m[0] + m[1] * r.m[3] + m[2] * r.m[6];
    // The negated test also sends a NaN determinant to ZERO. The limit is absolute: a uniform
    // scale of 0.004 has determinant 6.4e-8 and counts as singular.
    if (!(std::fabs(det) > Math::FLOAT_EPSILON))
        return ZERO;
    const float inv = 1.0f / det;
    for (float& e : r.m)
        e *= inv;
    return r;
}

void Matrix3::Orthonormalize()
{
    Vector3 c0(m[0], m[3], m[6]);
    Vector3 c1(m[1], m[4], m[7]);
    Vector3 c2(m[2], m[5], m[8]);

    // Order matters: c0 keeps its direction, c1 loses its part along c0, and c2 loses its parts
    // along both. No cross product is used, so a mirrored basis stays mirrored.
    c0 = c0 * (1.0f / c0.Length());
    c1 = c1 - c0 * c0.Dot(c1);
    c1 = c1 * (1.0f / c1.Length());
    c2 = c2 - c0 * c0.Dot(c2) - c1 * c1.Dot(c2);
    c2 = c2 * (1.0f / c2.Length());

    m[0] = c0.x, m[3] = c0.y, m[6] = c0.z;
    m[1] = c1.x, m[4] = c1.y, m[7] = c1.z;
    m[2] = c2.x, m[5] = c2.y, m[8] = c2.z;
}

Matrix3& Matrix3::FromEulerAnglesXYZ(float x, float y, float z)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    const Matrix3 rx(1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx);
    const Matrix3 ry(cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy);
    const Matrix3 rz(cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f);
    *this = rx * (ry * rz);
    return *this;
}

bool Matrix3::ToEulerAnglesXYZ(float& x, float& y, float& z) const
{
    // In Rx * Ry * Rz this element is sin(y). The other angles come from element pairs sharing the
    // factor cos(y), which cancels inside atan2.
    const float m02 = m[2];
    if (m02 < 1.0f)
    {
        if (m02 > -1.0f)
        {
            x = std::atan2(-m[5], m[8]);
            y = std::asin(m02);
            z = std::atan2(-m[1], m[0]);
            return true;
        }
        // With sin(y) = -1 only z - x can be recovered, so z is fixed at 0 and x carries the whole
        // turn.
        x = -std::atan2(m[3], m[4]);
        y = -Math::HALF_PI;
        z = 0.0f;
        return false;
    }
    // With sin(y) = 1 only x + z is known, hence the opposite sign. A NaN in m[2] fails the first
    // comparison and also ends up here.
    x = std::atan2(m[3], m[4]);
    y = Math::HALF_PI;
    z = 0.0f;
    return false;
}

bool Matrix3::ToEulerAnglesYXZ(float& y, float& x, float& z) const
{
    // In Ry * Rx * Rz this element is -sin(x), which is why it is negated for asin.
    const float m12 = m[5];
    if (m12 < 1.0f)
    {
        if (m12 > -1.0f)
        {
            y = std::atan2(m[2], m[8]);
            x = std::asin(-m12);
            z = std::atan2(m[3], m[4]);
            return true;
        }
        // Here sin(x) = 1, so m[1] and m[0] are the sine and cosine of y - z; z = 0 leaves the
        // turn in y.
        y = std::atan2(m[1], m[0]);
        x = Math::HALF_PI;
        z = 0.0f;
        return false;
    }
    y = std::atan2(-m[1], m[0]);
    x = -Math::HALF_PI;
    z = 0.0f;
    return false;
}
