#include "base/math/AxisAlignedBox.h"

#include "base/math/Matrix4.h"

namespace
{
// Minimum and maximum as the box defines them: on a NaN difference the
// first argument wins for min and the second for max.
inline float MinOf(float a, float b) { return a - b >= 0.0f ? b : a; }
inline float MaxOf(float a, float b) { return a - b >= 0.0f ? a : b; }

inline void Enclose(AxisAlignedBox& box, const Vector3& p)
{
    box.min = Vector3(MinOf(box.min.x, p.x), MinOf(box.min.y, p.y), MinOf(box.min.z, p.z));
    box.max = Vector3(MaxOf(box.max.x, p.x), MaxOf(box.max.y, p.y), MaxOf(box.max.z, p.z));
}
}

AxisAlignedBox AxisAlignedBox::Union(const AxisAlignedBox& other) const
{
    return AxisAlignedBox(Vector3(MinOf(min.x, other.min.x), MinOf(min.y, other.min.y), MinOf(min.z, other.min.z)),
                          Vector3(MaxOf(max.x, other.max.x), MaxOf(max.y, other.max.y), MaxOf(max.z, other.max.z)));
}

void AxisAlignedBox::Transform(const Matrix4& m)
{
    // An empty box encloses nothing, and neither does its image; its
    // +-MAX corners would otherwise turn into an enormous box.
    if (min.x > max.x || min.y > max.y || min.z > max.z)
    {
        Reset();
        return;
    }

    // Three edges from c0 span the box, so four transformed corners give
    // the other four by vector addition (valid for any affine m).
    const Vector3 c0 = m * Vector3(min.x, min.y, min.z);
    const Vector3 c1 = m * Vector3(max.x, min.y, min.z);
    const Vector3 c2 = m * Vector3(min.x, max.y, min.z);
    const Vector3 c3 = m * Vector3(min.x, min.y, max.z);
    const Vector3 ey = c2 - c0;
    const Vector3 ez = c3 - c0;

    Reset();
    Enclose(*this, c0);
    Enclose(*this, c1);
    Enclose(*this, c2);
    Enclose(*this, c3);
    Enclose(*this, c1 + ez);
    Enclose(*this, c1 + ey);
    Enclose(*this, c3 + ey);
    Enclose(*this, c1 + ey + ez);
}
