#pragma once
// The scroll of the normal map under water: one offset moving along three
// random directions drawn from the engine's random generator at the first
// update. One per shader class; it advances per batch drawn, never wrapping.
#include "base/math/Vector3.h"
#include "platform/gx/GX.h"

class GroundWaveMotion {
public:
    void Update(float dt);
    const Vector3& GetWave() const { return wave; }
    // The normal map's coordinates scaled by uvScale and moved by the wave at
    // waveSpeed, into texture matrix `slot` (2x4).
    void LoadScroll(float uvScale, float waveSpeed, u32 slot) const;
    // Indirect stage 0 reads the normal map at (coord, map) and moves stage
    // 0's lookup by `refraction` of its S and T.
    static void SetRefraction(GXTexCoordID coord, GXTexMapID map, float refraction);

private:
    Vector3 wave{0.0f, 0.0f, 0.0f};
    float randDir[3] = {};
    bool drawn = false;
};
