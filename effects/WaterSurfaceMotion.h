#pragma once
// The motion a water surface shader class shares across its batches: four
// scroll offsets moving along twelve random directions (drawn from the
// engine's random generator at the first update) and the reflection's turn,
// which follows the camera's heading. One per shader class; it lives for the
// whole program and advances per batch drawn, never wrapping the offsets.
#include "base/math/Vector3.h"

class WaterSurfaceMotion {
public:
    static constexpr unsigned kWaves = 4;

    // Draws the directions on first use; wave i += direction i x dt.
    void UpdateWater(float dt);
    // The camera's heading (radians) at this batch: the rotation moves by
    // `factor` x the turn from the previous heading, kept within 0 to 2 pi.
    void Turn(float heading, float factor);

    const Vector3& GetWave(unsigned i) const { return wave[i < kWaves ? i : kWaves - 1]; }
    float GetZAxisRotation() const { return zAxisRotation; }
    float GetLastAngleY() const { return lastAngleY; }

    // The ocean's flattened forward vector: kept while the camera looks
    // straight down (its flattened forward is zero then).
    Vector3 lastForward{1.0f, 0.0f, 0.0f};

private:
    Vector3 wave[kWaves] = {};
    float randDir[kWaves * 3] = {};
    bool drawn = false;
    float lastAngleY = 0.0f;
    float zAxisRotation = 0.0f;
};
