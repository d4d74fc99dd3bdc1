#pragma once
// The description of a gradient texture: one ratio and one colour per stop
// (at most 16), the stop count and the mode (0 linear: one row; 1 and 2 the
// core's two radial kinds: square). It keys the gradient cache, where only
// the first stopCount stops, the count and the mode take part in hashing and
// equality (with the cache).
#include <cstdint>

#include "ui_middleware/Texture.h"

namespace vesk {

struct GradientInfo {
    static constexpr unsigned kMaxStops = 16;
    static constexpr std::uint32_t kMaxSide = 4096;

    // A texture size that shows the steepest step of the ramp: a power of two
    // at most 1024 wide; height 1 (linear) or the width (radial).
    void GetSuggestedSize(unsigned long& width, unsigned long& height) const;
    // Renders the gradient into buffer (the texture's storage in the format).
    // -12 for a null buffer, a side that is not a power of two, width < 2,
    // height < 1 (linear) or < 2 (radial), a side above 4096, or a format other
    // than 0, 1 or 2; else 0.
    int GetData(unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                Texture::ColorFormat format) const;

    std::uint8_t ratio[kMaxStops] = {};
    std::uint8_t colour[kMaxStops][4] = {};  // red, green, blue, alpha
    std::uint8_t stopCount = 0;
    std::uint32_t mode = 0;
};

}  // namespace vesk
