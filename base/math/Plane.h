#pragma once
// Plane as a normal and a distance; there is no meaningful default plane.
#include "base/math/Vector3.h"

class Plane
{
public:
    Vector3 normal;
    float distance;

    constexpr Plane(const Vector3& normal_, float distance_) : normal(normal_), distance(distance_) {}
};
