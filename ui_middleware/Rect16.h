#pragma once
// A rectangle of signed 16-bit coordinates.
#include <cstdint>

namespace vesk {

struct Rect16 {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

}  // namespace vesk
