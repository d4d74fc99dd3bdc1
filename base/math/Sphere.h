/*
 * Groups a centre point and a radius; the default is a zero-radius sphere at the origin.
 */
#pragma once
// Bounding sphere.
#include "base/math/Vector3.h"

class Sphere
{
public:
    Vector3 centre;
    float radius;

    constexpr Sphere() : centre(), radius(0.0f) {}
    constexpr Sphere(const Vector3& centre_, float radius_) : centre(centre_), radius(radius_) {}
};
