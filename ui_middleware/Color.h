#pragma once
// Four 8-bit channels stored alpha, blue, green, red: the order every vertex
// colour and bitmap-list record carries, so the bytes go to the renderer as
// they lie. A movie's background colour sets alpha to 255 and copies the
// core's other three.
#include <cstdint>

namespace vesk {

struct Color {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
};
static_assert(sizeof(Color) == 4);

}  // namespace vesk
