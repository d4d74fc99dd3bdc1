#pragma once
// The stages the water and ocean shaders share: coordinate 0 reads the
// fresnel picture twice (its red through swap table 1 as alpha, then blended
// with its alpha by constant alpha 0), coordinate 1 the reflection, shifted
// by indirect stage 0 (coordinate 2, map 2) through indirect matrix 0 =
// ((r, 0, 0), (0, r, 0)) at scale exponent 1.
class WaterSurfaceStages {
public:
    static void Program(float refraction);
    // Stage 2 direct, swap table 1 = (red, red, red, alpha), stage 0 on
    // tables 0 and 0.
    static void Restore();
};
