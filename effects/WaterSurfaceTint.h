#pragma once
// What the water-ground and caustic shaders read from their materials for the
// refraction and the tint (defaults: a material's own), without constructing
// a material per batch.
#include "base/math/Color.h"
#include "effects/ShaderColor.h"

class WaterSurfaceTint {
public:
    float waveSpeed = 0.075f;  // "Wave speeds".x
    float uvScale = 1.0f;
    float refraction = 0.155f;
    Color waterColor = Color(0.0f, 0.15f, 0.515f, 1.0f);
    float blendFactor = 0.1f;

    template <class Material>
    static WaterSurfaceTint Of(const Material& m) {
        return WaterSurfaceTint{m.waveSpeeds.x, m.uvScale, m.refractionScale, m.waterColor, m.waterColorBlendFactor};
    }
    // (red, green, blue, blend factor) x 255.
    GXColor Register() const {
        GXColor c = ShaderColor::ToGX(waterColor);
        c.a = ShaderColor::ToByte(blendFactor);
        return c;
    }
};
