/*
 * Composes camera and basic transform matrices and returns them by value. Rotations are built as a
 * Matrix3, from an axis and angle or from a quaternion, and then widened to 4x4. The projections
 * divide by differences of their bounds, so opposite bounds must be distinct.
 */
#include "base/math/Matrix4Util.h"

#include <cmath>

#include "base/math/Matrix3.h"

Matrix4 Matrix4Util::CreatePerspectiveProjection(float fovY, float aspect, float near, float far)
{
    const float c = 1.0f / std::tan(fovY * 0.5f);
    // The fourth row copies z into w for the later divide. With near = 1 and far = 101, depth is
    // 1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
    const float depth = far / (far - near);
    return Matrix4(c / aspect, 0.0f, 0.0f, 0.0f, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, depth, -near * depth, 0.0f, 0.0f,
                   1.0f, 0.0f);
}

Matrix4 Matrix4Util::CreateOrthogonalProjection(float left, float right, float top, float bottom, float near,
                                                float far)
{
    // With left = 0 and right = 640, x is scaled by 2 / 640 and shifted by -1, so 320 lands on 0.
    return Matrix4(2.0f / (right - left), 0.0f, 0.0f, -(right + left) / (right - left), 0.0f, 2.0f / (top - bottom),
                   0.0f, -(top + bottom) / (top - bottom), 0.0f, 0.0f, 1.0f / (far - near), -near / (far - near),
                   0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix4 Matrix4Util::CreateLookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    // Needs eye and target apart and up not parallel to the view direction; otherwise Normalize
    // sees a zero vector and fills it with FLOAT_MAX_VALUE.
    Vector3 f = target - eye;
    f.Normalize();
    Vector3 r = up.Cross(f);
    r.Normalize();
    // Already unit length, since f and r are perpendicular unit vectors.
    const Vector3 u = f.Cross(r);
    // Not the usual view matrix: R, U and F are the columns here, and the
    // cameras and shaders built on it rely on that.
    return Matrix4(r.x, u.x, f.x, -r.Dot(eye), r.y, u.y, f.y, -u.Dot(eye), r.z, u.z, f.z, -f.Dot(eye), 0.0f, 0.0f,
                   0.0f, 1.0f);
}

Matrix4 Matrix4Util::CreateTranslation(const Vector3& t)
{
    Matrix4 m;
    m.SetTranslation(t);
    return m;
}

Matrix4 Matrix4Util::CreateScale(const Vector3& s)
{
    return Matrix4(s.x, 0.0f, 0.0f, 0.0f, 0.0f, s.y, 0.0f, 0.0f, 0.0f, 0.0f, s.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix4 Matrix4Util::CreateRotation(const Vector3& axis, float angle)
{
    return Matrix4(Matrix3().FromAxisAngle(axis, angle));
}

Matrix4 Matrix4Util::CreateRotation(const Quaternion& q)
{
    Matrix3 r;
    q.ToRotationMatrix(r);
    return Matrix4(r);
}
