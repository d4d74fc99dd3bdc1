// Gradient textures: the colour stops of a gradient descriptor sampled into
// texture data of one of the three layouts. A linear gradient computes one
// row and copies it; a radial one computes a quarter and mirrors it (the
// distance from the middle is the same for x and width - 1 - x).
#include <cmath>
#include <cstring>

#include "platform/swf/FI.h"

namespace {

constexpr uint32_t MaxSide = 4096;

// The stops as segments between neighbouring ratios, for interpolation.
struct Ramp {
    int count;
    double ratios[16];
    double colors[16][4];
    double slopes[16][4];  // per unit of ratio from stop i - 1 to stop i (0 for an empty step)

    explicit Ramp(const FI_GradientDescriptor& d) : count(d.count < 16 ? d.count : 16) {
        for (int i = 0; i < count; ++i) {
            ratios[i] = d.ratios[i];
            for (int c = 0; c < 4; ++c) {
                colors[i][c] = d.colors[i][c];
                slopes[i][c] = 0;
            }
            if (i > 0 && d.ratios[i] > d.ratios[i - 1]) {
                for (int c = 0; c < 4; ++c) {
                    slopes[i][c] = (colors[i][c] - colors[i - 1][c]) / (ratios[i] - ratios[i - 1]);
                }
            }
        }
    }

    // The colour at a ratio (0 to 255, fractional), rounded; segment is the
    // search's start and is left at the segment found (ratios only grow along a row).
    void Sample(double ratio, int& segment, uint8_t out[4]) const {
        if (ratio <= ratios[0]) {
            for (int c = 0; c < 4; ++c) {
                out[c] = uint8_t(colors[0][c]);
            }
            return;
        }
        int i = segment < 1 ? 1 : segment;
        while (i < count && ratio > ratios[i]) {
            ++i;
        }
        segment = i;
        if (i >= count) {
            for (int c = 0; c < 4; ++c) {
                out[c] = uint8_t(colors[count - 1][c]);
            }
            return;
        }
        const double t = ratio - ratios[i - 1];
        for (int c = 0; c < 4; ++c) {
            // Non-negative: adding a half and truncating rounds halves up.
            const double v = slopes[i][c] != 0 ? colors[i - 1][c] + slopes[i][c] * t : colors[i][c];
            out[c] = uint8_t(v + 0.5);
        }
    }
};

void Store(uint8_t* buffer, uint32_t width, uint32_t x, uint32_t y, FI_TextureFormat format, const uint8_t rgba[4]) {
    switch (format) {
        case FI_TEXTURE_RGBA8:
            std::memcpy(buffer + (std::size_t(y) * width + x) * 4, rgba, 4);
            break;
        case FI_TEXTURE_ARGB8: {
            uint8_t* p = buffer + (std::size_t(y) * width + x) * 4;
            p[0] = rgba[3];
            p[1] = rgba[0];
            p[2] = rgba[1];
            p[3] = rgba[2];
            break;
        }
        default: {
            const std::size_t tiledRow = ((std::size_t(width) + 3) / 4) * 64;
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

// Row 0 of a linear gradient; R, G, B and A go to the bytes R, G, B and A of each pixel.
template <int R, int G, int B, int A>
void LinearRow(const Ramp& ramp, uint8_t* buffer, uint32_t width, double step) {
    uint32_t x = 0;
    const auto fill = [&](uint32_t end, const double* c) {
        for (; x < end; ++x) {
            uint8_t* p = buffer + std::size_t(x) * 4;
            p[R] = uint8_t(c[0]);
            p[G] = uint8_t(c[1]);
            p[B] = uint8_t(c[2]);
            p[A] = uint8_t(c[3]);
        }
    };
    // The pixels whose ratio x * step is at most ratio.
    const auto pixelsUpTo = [&](double ratio) {
        const double n = step > 0 ? std::floor(ratio / step) + 1 : double(width);
        return n >= width ? width : uint32_t(n);
    };
    fill(pixelsUpTo(ramp.ratios[0]), ramp.colors[0]);
    for (int i = 1; i < ramp.count && x < width; ++i) {
        const uint32_t end = pixelsUpTo(ramp.ratios[i]);
        const double* c0 = ramp.colors[i - 1];
        const double* slope = ramp.slopes[i];
        const double r0 = ramp.ratios[i - 1];
        if (x >= end) {
            continue;
        }
        // 32.32 fixed point from the segment's first pixel on, a half added
        // for the rounding; a step adds the same amount to each channel.
        constexpr double One = 4294967296.0;
        int64_t v[4], dv[4];
        const double t = x * step - r0;
        for (int k = 0; k < 4; ++k) {
            v[k] = int64_t((c0[k] + slope[k] * t + 0.5) * One);
            dv[k] = int64_t(std::llround(slope[k] * step * One));
        }
        for (; x < end; ++x) {
            // One pixel's bytes are gathered before the store: GCC 12's loop
            // vectoriser at -O3 mixed up the channels of four separate byte
            // stores through a permuted index.
            uint8_t pixel[4];
            pixel[R] = uint8_t(v[0] >> 32);
            pixel[G] = uint8_t(v[1] >> 32);
            pixel[B] = uint8_t(v[2] >> 32);
            pixel[A] = uint8_t(v[3] >> 32);
            std::memcpy(buffer + std::size_t(x) * 4, pixel, 4);
            for (int k = 0; k < 4; ++k) {
                v[k] += dv[k];
            }
        }
    }
    fill(width, ramp.colors[ramp.count - 1]);
}

}  // namespace

extern "C" int FI_GetGradientData(const FI_GradientDescriptor* descriptor, uint8_t* buffer, uint32_t width,
                                  uint32_t height, FI_TextureFormat format) {
    if (descriptor == nullptr || buffer == nullptr || descriptor->count == 0 || width == 0 || height == 0 ||
        width > MaxSide || height > MaxSide ||
        (format != FI_TEXTURE_RGBA8 && format != FI_TEXTURE_RGBA8_TILED && format != FI_TEXTURE_ARGB8)) {
        return 0;
    }
    const Ramp ramp(*descriptor);
    const bool radial = descriptor->mode == 1 || descriptor->mode == 2;
    uint8_t rgba[4];
    if (!radial) {
        const double step = width > 1 ? 255.0 / (width - 1) : 0.0;
        if (format == FI_TEXTURE_RGBA8_TILED) {
            int segment = 1;
            for (uint32_t x = 0; x < width; ++x) {
                ramp.Sample(x * step, segment, rgba);
                for (uint32_t y = 0; y < height; ++y) {
                    Store(buffer, width, x, y, format, rgba);
                }
            }
            return 1;
        }
        // Row 0 in R, G, B, A (or A, R, G, B), one segment of the ramp at a time.
        if (format == FI_TEXTURE_ARGB8) {
            LinearRow<1, 2, 3, 0>(ramp, buffer, width, step);
        } else {
            LinearRow<0, 1, 2, 3>(ramp, buffer, width, step);
        }
        for (uint32_t y = 1; y < height; ++y) {
            std::memcpy(buffer + std::size_t(y) * width * 4, buffer, std::size_t(width) * 4);
        }
        return 1;
    }
    const double halfWidth = width / 2.0, halfHeight = height / 2.0;
    const double scale = 255.0 / halfWidth;
    for (uint32_t y = 0; y < (height + 1) / 2; ++y) {
        const double dy = y + 0.5 - halfHeight;
        const uint32_t mirrorY = height - 1 - y;
        for (uint32_t x = 0; x < (width + 1) / 2; ++x) {
            const double dx = x + 0.5 - halfWidth;
            const double ratio = std::fmin(255.0, scale * std::sqrt(dx * dx + dy * dy));
            int segment = 1;
            ramp.Sample(ratio, segment, rgba);
            const uint32_t mirrorX = width - 1 - x;
            Store(buffer, width, x, y, format, rgba);
            Store(buffer, width, mirrorX, y, format, rgba);
            Store(buffer, width, x, mirrorY, format, rgba);
            Store(buffer, width, mirrorX, mirrorY, format, rgba);
        }
    }
    return 1;
}
