#pragma once
// Axis-aligned bounding box. The default box is empty: min at +MAX and max
// at -MAX, so that growing it by anything yields that thing.
#include "base/math/Math.h"
#include "base/math/Vector3.h"

class Matrix4;

class AxisAlignedBox
{
public:
    Vector3 min;
    Vector3 max;

    constexpr AxisAlignedBox()
        : min(Math::FLOAT_MAX_VALUE, Math::FLOAT_MAX_VALUE, Math::FLOAT_MAX_VALUE),
          max(-Math::FLOAT_MAX_VALUE, -Math::FLOAT_MAX_VALUE, -Math::FLOAT_MAX_VALUE)
    {
    }
    constexpr AxisAlignedBox(const Vector3& min_, const Vector3& max_) : min(min_), max(max_) {}

    void Reset() { *this = AxisAlignedBox(); }
    // Component-wise min of the mins and max of the maxes.
    AxisAlignedBox Union(const AxisAlignedBox& other) const;
    void Grow(const AxisAlignedBox& other) { *this = Union(other); }
    // Replaces the box by the bounds of its corners under the affine m.
    void Transform(const Matrix4& m);
};
