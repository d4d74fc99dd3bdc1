/*
 * Extracts clipping planes from a combined matrix and classifies boxes against them, testing a
 * single corner per plane. Intersects first rules out boxes that lie wholly behind one plane, then
 * looks for a plane that cuts the box.
 */
#include "engine/render/Frustum.h"

namespace {

Vector4 Row(const Matrix4& m, int r) { return Vector4(m(r, 0), m(r, 1), m(r, 2), m(r, 3)); }

Vector4 Add(const Vector4& a, const Vector4& b) { return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
Vector4 Sub(const Vector4& a, const Vector4& b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }

// The planes are not normalised, so only the sign of this value is meaningful.
float Distance(const Vector4& p, float x, float y, float z) { return p.x * x + p.y * y + p.z * z + p.w; }

}  // namespace

void Frustum::FromViewProjectionMatrix(const Matrix4& view, const Matrix4& projection) {
    matrix = projection * view;
    const Vector4 r0 = Row(matrix, 0), r1 = Row(matrix, 1), r2 = Row(matrix, 2), r3 = Row(matrix, 3);
    // Clip space demands x >= -w, which is (row 3 + row 0) . p >= 0; the other planes follow the
    // same way.
    planes[0] = Add(r3, r0);
    planes[1] = Sub(r3, r0);
    planes[2] = Sub(r3, r1);
    planes[3] = Add(r3, r1);
    planes[4] = r2;
    planes[5] = Sub(r3, r2);
}

int Frustum::Intersects(const AxisAlignedBox& box) const {
    for (const Vector4& p : planes) {
        if (IsOutsidePlane(box, p)) return OUTSIDE;
    }
    for (const Vector4& p : planes) {
        if (IsIntersectingPlane(box, p)) return INTERSECTING;
    }
    return INSIDE;
}

// Takes the corner farthest along the normal; if even that is negative, the whole box is. For
// plane (1, 0, 0, -5) and x from 0 to 4 it gives 4 - 5 = -1.
bool Frustum::IsOutsidePlane(const AxisAlignedBox& box, const Vector4& p) {
    const float x = p.x >= 0.0f ? box.max.x : box.min.x;
    const float y = p.y >= 0.0f ? box.max.y : box.min.y;
    const float z = p.z >= 0.0f ? box.max.z : box.min.z;
    return Distance(p, x, y, z) < 0.0f;
}

// Takes the opposite corner. A negative result also holds for boxes wholly outside, so Intersects
// must run the other test first.
bool Frustum::IsIntersectingPlane(const AxisAlignedBox& box, const Vector4& p) {
    const float x = p.x >= 0.0f ? box.min.x : box.max.x;
    const float y = p.y >= 0.0f ? box.min.y : box.max.y;
    const float z = p.z >= 0.0f ? box.min.z : box.max.z;
    return Distance(p, x, y, z) < 0.0f;
}
