#pragma once
// The six clipping planes of a view (left, right, top, bottom, near, far;
// a x + b y + c z + d >= 0 inside, not normalised) and the box test.
#include "base/math/AxisAlignedBox.h"
#include "base/math/Matrix4.h"
#include "base/math/Vector4.h"

class Frustum {
public:
    enum Result { INSIDE = 0, INTERSECTING = 1, OUTSIDE = 2 };

    // Planes of projection x view; the near plane is row 2 alone (depth 0..1).
    void FromViewProjectionMatrix(const Matrix4& view, const Matrix4& projection);
    // 2 when outside any plane (checked first, all six), 1 when crossing one, else 0.
    int Intersects(const AxisAlignedBox& box) const;
    static bool IsOutsidePlane(const AxisAlignedBox& box, const Vector4& plane);
    static bool IsIntersectingPlane(const AxisAlignedBox& box, const Vector4& plane);

    Vector4 planes[6];
    Matrix4 matrix;
};
