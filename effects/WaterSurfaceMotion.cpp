/*
 * Advances the shared wave offsets and the reflection angle of a water surface from the time step
 * and the camera heading.
 */
#include "effects/WaterSurfaceMotion.h"

#include "base/core/Random.h"
#include "base/math/Math.h"
#include "base/math/MathUtil.h"

void WaterSurfaceMotion::UpdateWater(float dt) {
    if (!drawn) {
        for (float& d : randDir) d = Random::Float();
        drawn = true;
    }
    // Wave i takes three consecutive directions, so wave 2 moves along randDir[6], [7] and [8].
    for (unsigned i = 0; i < kWaves; ++i)
        wave[i] += Vector3(randDir[3 * i], randDir[3 * i + 1], randDir[3 * i + 2]) * dt;
}

// Only the change since the last call counts, so lastAngleY must be replaced each time. The loops
// bring the angle back into range: 0.1 with factor 1 and diff 0.3 gives -0.2, then about 6.08.
// Exactly 2 pi is kept.
void WaterSurfaceMotion::Turn(float heading, float factor) {
    const float diff = MathUtil::GetAngleDifference(heading, lastAngleY);
    lastAngleY = heading;
    zAxisRotation -= factor * diff;
    while (zAxisRotation < 0.0f) zAxisRotation += Math::TWO_PI;
    while (zAxisRotation > Math::TWO_PI) zAxisRotation -= Math::TWO_PI;
}
