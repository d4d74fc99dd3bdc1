#include "base/math/MathUtil.h"

#include <cmath>

#include "base/math/Math.h"

namespace
{
// Brings an angle into [0, 2pi]; a non-finite angle is returned unchanged
// (stepping would never reach the range).
float WrapToTwoPi(float angle)
{
    if (!std::isfinite(angle))
        return angle;
    if (angle < 0.0f || angle > Math::TWO_PI)
    {
        // Far-off angles are first reduced in one step so that the loops
        // below run at most a couple of times.
        if (std::fabs(angle) > 8.0f * Math::TWO_PI)
            angle = std::fmod(angle, Math::TWO_PI);
        while (angle < 0.0f)
            angle += Math::TWO_PI;
        while (angle > Math::TWO_PI)
            angle -= Math::TWO_PI;
    }
    return angle;
}
}

float MathUtil::GetAngleDifference(float a, float b)
{
    a = WrapToTwoPi(a);
    b = WrapToTwoPi(b);
    float d = b - a;
    if (d < 0.0f)
        d += Math::TWO_PI;
    if (d > Math::PI)
        d -= Math::TWO_PI;
    return d;
}
