/*
 * Picks a texture size for a gradient and has the core render its pixels. GetSuggestedSize derives
 * the size from the stops alone; GetData takes whatever size the caller settled on, checks it with
 * the format, turns the stops into a core descriptor and lets the core fill the buffer. Both treat
 * modes 1 and 2 as radial, and neither changes the gradient.
 */
#include "ui_middleware/GradientInfo.h"

#include <cstdlib>

#include "platform/swf/FI.h"
#include "ui_middleware/SIHelper.h"

namespace vesk {

namespace {

constexpr unsigned long kGradientMaxSuggested = 1024;

// Doubles up from 1: 24 gives 32, 32 stays 32.
unsigned long GradientPowerOfTwoAtLeast(unsigned long n) {
    unsigned long p = 1;
    while (p < n) p <<= 1;
    return p;
}

// n & (n - 1) clears the lowest set bit: 16 leaves 0, 12 leaves 8. Zero would pass that test, so
// it is excluded first.
bool GradientIsPowerOfTwo(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool GradientIsRadial(std::uint32_t mode) { return mode == 1 || mode == 2; }

}  // namespace

void GradientInfo::GetSuggestedSize(unsigned long& width, unsigned long& height) const {
    // stopCount is a plain byte and can exceed the arrays' 16 entries.
    const unsigned count = stopCount < kMaxStops ? stopCount : kMaxStops;
    // Steepness: the largest channel change per unit of ratio; finest: the
    // smallest positive ratio step. Empty steps take no part.
    double steepness = 0;
    unsigned finest = 256;
    for (unsigned i = 1; i < count; ++i) {
        if (ratio[i] <= ratio[i - 1]) continue;
        const unsigned d = unsigned(ratio[i]) - ratio[i - 1];
        for (unsigned c = 0; c < 4; ++c) {
            const double s = std::abs(int(colour[i][c]) - int(colour[i - 1][c])) / double(d);
            if (s > steepness) steepness = s;
        }
        if (d < finest) finest = d;
    }
    if (steepness < 1) {
        width = GradientPowerOfTwoAtLeast(count * 8ul);
    } else {
        // Black to white over ratios 0 to 255 has steepness 1 and finest 255: 2048 / 255 is 8, but
        // two stops ask for 32, so 32 wins. A finest step of 16 gives 128.
        width = GradientPowerOfTwoAtLeast(2048ul / finest);
        const unsigned long byStops = GradientPowerOfTwoAtLeast(count * 16ul);
        if (byStops > width) width = byStops;
    }
    if (GradientIsRadial(mode)) width *= 2;
    if (width > kGradientMaxSuggested) width = kGradientMaxSuggested;
    height = GradientIsRadial(mode) ? width : 1;
}

int GradientInfo::GetData(unsigned char* buffer, std::uint32_t width, std::uint32_t height,
                          Texture::ColorFormat format) const {
    const std::uint32_t minHeight = GradientIsRadial(mode) ? 2 : 1;
    if (buffer == nullptr || width < 2 || height < minHeight || width > kMaxSide || height > kMaxSide ||
        !GradientIsPowerOfTwo(width) || !GradientIsPowerOfTwo(height) ||
        (format != Texture::kRGBA8 && format != Texture::kRGBA8Tiled && format != Texture::kARGB8)) {
        return Result::kBadArgument;
    }
    FI_GradientDescriptor descriptor{};
    SIHelper::ConvertVeskGradientInfoToFI_GradientDescriptor(*this, descriptor);
    // The core writes nothing for a gradient without stops: the texture would
    // keep whatever its storage held.
    if (FI_GetGradientData(&descriptor, buffer, width, height, FI_TextureFormat(format)) == 0) {
        return Result::kFailed;
    }
    return Result::kOk;
}

}  // namespace vesk
