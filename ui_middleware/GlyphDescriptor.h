#pragma once
// One glyph of a bitmap font: its page, the texture coordinates of two
// opposite corners, and its placement (offsets already less 2).
#include <cstdint>

namespace vesk {

struct GlyphDescriptor {
    std::uint16_t code = 0;
    std::uint8_t page = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

}  // namespace vesk
