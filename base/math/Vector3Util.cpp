#include "base/math/Vector3Util.h"

#include <cmath>

void Vector3Util::GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w, bool wIsUnit)
{
    if (!wIsUnit)
        w.Normalize();

    // Build u from the two components of w that are largest together, so
    // the square root never sees a vanishing sum for a unit w.
    if (std::fabs(w.x) >= std::fabs(w.y))
    {
        const float s = 1.0f / std::sqrt(w.x * w.x + w.z * w.z);
        u = Vector3(-w.z * s, 0.0f, w.x * s);
    }
    else
    {
        const float s = 1.0f / std::sqrt(w.y * w.y + w.z * w.z);
        u = Vector3(0.0f, w.z * s, -w.y * s);
    }
    v = w.Cross(u);
}
