/*
 * Converts rotations between quaternion, axis-angle and matrix form, and inverts quaternions. The
 * formulas use half angles, so q and -q describe the same rotation. Conversions to a matrix or an
 * angle expect a unit quaternion and do not normalise it first.
 */
#include "base/math/Quaternion.h"

#include <cmath>

#include "base/math/Math.h"

Quaternion& Quaternion::FromAxisAngle(const Vector3& axis, float angle)
{
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    w = std::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    return *this;
}

void Quaternion::ToAxisAngle(Vector3& axis, float& angle) const
{
    const float squaredLength = x * x + y * y + z * z;
    // For a unit quaternion this cuts off turns below about 0.0007 radians, where dividing by the
    // tiny length would make the axis unreliable.
    if (squaredLength > Math::FLOAT_EPSILON)
    {
        // ACos saturates, so a w rounded slightly above 1 gives angle 0 instead of NaN. The result
        // lies in [0, 2pi].
        angle = 2.0f * Math::ACos(w);
        const float inv = 1.0f / std::sqrt(squaredLength);
        axis = Vector3(x * inv, y * inv, z * inv);
    }
    else
    {
        angle = 0.0f;
        axis = Vector3::X_AXIS;
    }
}

Quaternion& Quaternion::FromRotationMatrix(const Matrix3& m)
{
    // For a rotation matrix the trace is 4w^2 - 1, so the root below is 2|w|. The identity has
    // trace 3: r = 2, w = 1 and the vector part is 0.
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0f)
    {
        float r = std::sqrt(trace + 1.0f);
        w = r * 0.5f;
        r = 0.5f / r;
        x = (m(2, 1) - m(1, 2)) * r;
        y = (m(0, 2) - m(2, 0)) * r;
        z = (m(1, 0) - m(0, 1)) * r;
        return *this;
    }

    // Start from the largest diagonal element so that r stays well away
    // from zero.
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    // i, j, k stay in cyclic order, which gives the difference used for w its correct sign.
    const int j = next[i];
    const int k = next[j];
    float* q[3] = {&x, &y, &z};

    // This is twice the size of component i. A half turn about x has diagonal (1, -1, -1): r = 2,
    // x = 1, and w, y and z come out 0.
    float r = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    *q[i] = r * 0.5f;
    r = 0.5f / r;
    w = (m(k, j) - m(j, k)) * r;
    *q[j] = (m(j, i) + m(i, j)) * r;
    *q[k] = (m(k, i) + m(i, k)) * r;
    return *this;
}

void Quaternion::ToRotationMatrix(Matrix3& m) const
{
    // A quarter turn about z has w and z near 0.7071, so twz and tzz are 1, giving m(0, 1) = -1
    // and m(1, 0) = 1.
    const float tx = 2.0f * x, ty = 2.0f * y, tz = 2.0f * z;
    const float twx = tx * w, twy = ty * w, twz = tz * w;
    const float txx = tx * x, txy = ty * x, txz = tz * x;
    const float tyy = ty * y, tyz = tz * y, tzz = tz * z;
    m(0, 0) = 1.0f - (tyy + tzz);
    m(0, 1) = txy - twz;
    m(0, 2) = txz + twy;
    m(1, 0) = txy + twz;
    m(1, 1) = 1.0f - (txx + tzz);
    m(1, 2) = tyz - twx;
    m(2, 0) = txz - twy;
    m(2, 1) = tyz + twx;
    m(2, 2) = 1.0f - (txx + tyy);
}

Quaternion Quaternion::Inverse() const
{
    const float n = w * w + x * x + y * y + z * z;
    // Also true for a NaN norm. Dividing by n handles non-unit input: (2, 0, 0, 0) has n = 4 and
    // inverts to (0.5, 0, 0, 0).
    if (!(n > 0.0f))
        return ZERO;
    // 0 - c rather than -c: a zero part stays +0, so the inverse of a
    // quaternion such as IDENTITY compares equal (bitwise) to it.
    return Quaternion(w / n, (0.0f - x) / n, (0.0f - y) / n, (0.0f - z) / n);
}
