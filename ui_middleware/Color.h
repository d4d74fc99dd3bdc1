#pragma once
// Four 8-bit channels; the first is alpha (a movie's background colour sets
// it to 255 and copies the core's other three).
#include <cstdint>

namespace vesk {

struct Color {
    std::uint8_t a = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

}  // namespace vesk
