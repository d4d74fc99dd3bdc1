// Gradient textures: the colour stops of a gradient descriptor sampled into
// texture data of one of the three layouts.
#include <cmath>
#include <cstring>

#include "platform/swf/FI.h"

namespace {

constexpr uint32_t MaxSide = 4096;

// The colour at a ratio (0 to 255, fractional): the stops interpolated, rounded.
void Sample(const FI_GradientDescriptor& d, int count, double ratio, uint8_t out[4]) {
    if (ratio <= d.ratios[0]) {
        std::memcpy(out, d.colors[0], 4);
        return;
    }
    for (int i = 1; i < count; ++i) {
        if (ratio <= d.ratios[i]) {
            const double span = double(d.ratios[i]) - d.ratios[i - 1];
            const double f = span > 0 ? (ratio - d.ratios[i - 1]) / span : 1.0;
            for (int c = 0; c < 4; ++c) {
                const double v = d.colors[i - 1][c] + (double(d.colors[i][c]) - d.colors[i - 1][c]) * f;
                out[c] = uint8_t(std::lround(v));
            }
            return;
        }
    }
    std::memcpy(out, d.colors[count - 1], 4);
}

}  // namespace

extern "C" int FI_GetGradientData(const FI_GradientDescriptor* descriptor, uint8_t* buffer, uint32_t width,
                                  uint32_t height, FI_TextureFormat format) {
    if (descriptor == nullptr || buffer == nullptr || descriptor->count == 0 || width == 0 || height == 0 ||
        width > MaxSide || height > MaxSide ||
        (format != FI_TEXTURE_RGBA8 && format != FI_TEXTURE_RGBA8_TILED && format != FI_TEXTURE_ARGB8)) {
        return 0;
    }
    const FI_GradientDescriptor& d = *descriptor;
    const int count = d.count < 16 ? d.count : 16;
    const bool radial = d.mode == 1 || d.mode == 2;
    const std::size_t tiledRow = ((std::size_t(width) + 3) / 4) * 64;  // one row of tiles
    const double halfWidth = width / 2.0, halfHeight = height / 2.0;
    uint8_t rgba[4];
    for (uint32_t y = 0; y < height; ++y) {
        // A linear gradient's rows are all the same.
        const uint8_t* firstRow = buffer;
        if (!radial && y > 0 && format != FI_TEXTURE_RGBA8_TILED) {
            std::memcpy(buffer + std::size_t(y) * width * 4, firstRow, std::size_t(width) * 4);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            double ratio;
            if (radial) {
                const double dx = x + 0.5 - halfWidth, dy = y + 0.5 - halfHeight;
                ratio = std::fmin(255.0, 255.0 * std::sqrt(dx * dx + dy * dy) / halfWidth);
            } else {
                ratio = width > 1 ? x * 255.0 / (width - 1) : 0.0;
            }
            Sample(d, count, ratio, rgba);
            switch (format) {
                case FI_TEXTURE_RGBA8: {
                    uint8_t* p = buffer + (std::size_t(y) * width + x) * 4;
                    std::memcpy(p, rgba, 4);
                    break;
                }
                case FI_TEXTURE_ARGB8: {
                    uint8_t* p = buffer + (std::size_t(y) * width + x) * 4;
                    p[0] = rgba[3];
                    p[1] = rgba[0];
                    p[2] = rgba[1];
                    p[3] = rgba[2];
                    break;
                }
                default: {
                    uint8_t* tile = buffer + std::size_t(y / 4) * tiledRow + std::size_t(x / 4) * 64;
                    const std::size_t at = ((y % 4) * 4 + (x % 4)) * 2;
                    tile[at] = rgba[3];
                    tile[at + 1] = rgba[0];
                    tile[32 + at] = rgba[1];
                    tile[32 + at + 1] = rgba[2];
                    break;
                }
            }
        }
    }
    return 1;
}
