#pragma once
// The scroll of the normal map under water: one offset moving along three
// random directions drawn from the engine's random generator at the first
// update. One per shader class; it advances per batch drawn, never wrapping.
#include "base/math/Vector3.h"

class GroundWaveMotion {
public:
    void Update(float dt);
    const Vector3& GetWave() const { return wave; }

private:
    Vector3 wave{0.0f, 0.0f, 0.0f};
    float randDir[3] = {};
    bool drawn = false;
};
