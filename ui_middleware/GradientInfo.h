#pragma once
// The description of a gradient texture: one ratio and one colour per stop
// (at most 16), the stop count and the mode. It keys the gradient cache,
// where only the first stopCount stops, the count and the mode take part in
// hashing and equality (with the cache).
#include <cstdint>

namespace vesk {

struct GradientInfo {
    static constexpr unsigned kMaxStops = 16;

    std::uint8_t ratio[kMaxStops] = {};
    std::uint8_t colour[kMaxStops][4] = {};
    std::uint8_t stopCount = 0;
    std::int32_t mode = 0;
};

}  // namespace vesk
