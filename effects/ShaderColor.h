#pragma once
// Register and constant colours from the engine's float colours: 255 x each
// component, truncated and saturated at 0 and 255 (values outside 0-1, or
// NaN, never wrap around).
#include "base/math/Color.h"
#include "platform/gx/GXEnum.h"

class ShaderColor {
public:
    static u8 ToByte(float value) {
        const float scaled = 255.0f * value;
        if (!(scaled > 0.0f)) return 0;
        if (scaled >= 255.0f) return 255;
        return static_cast<u8>(scaled);
    }
    static GXColor ToGX(const Color& c) { return GXColor{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
};
