#pragma once
// Builders for projection, view and basic transform matrices. Projections
// map view-space depth near..far (looking along +z) to 0..1.
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3.h"

class Matrix4Util
{
public:
    static Matrix4 CreatePerspectiveProjection(float fovY, float aspect, float near, float far);
    // top maps to y = +1 and bottom to -1.
    static Matrix4 CreateOrthogonalProjection(float left, float right, float top, float bottom, float near,
                                              float far);
    // Columns of the 3x3 are the right, up and forward axes; the fourth
    // column holds the eye's offsets along them (negated).
    static Matrix4 CreateLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    static Matrix4 CreateTranslation(const Vector3& t);
    static Matrix4 CreateScale(const Vector3& s);
    static Matrix4 CreateRotation(const Vector3& axis, float angle);
    static Matrix4 CreateRotation(const Quaternion& q);
};
