// The gradient conversions of SIHelper. Both sides hold 16 stops: a larger
// count is cut to 16 so that no copy runs past the arrays.
#include <cstring>

#include "ui_middleware/SIHelper.h"

namespace vesk {

namespace {

unsigned GradientStopsToCopy(unsigned count) {
    return count < GradientInfo::kMaxStops ? count : GradientInfo::kMaxStops;
}

bool IsKnownGradientMode(unsigned mode) { return mode <= 2; }

}  // namespace

void SIHelper::ConvertFI_GradientDescriptorToVeskGradientInfo(const FI_GradientDescriptor& descriptor,
                                                              GradientInfo& info) {
    const unsigned n = GradientStopsToCopy(descriptor.count);
    info.stopCount = std::uint8_t(n);
    std::memcpy(info.ratio, descriptor.ratios, n);
    std::memcpy(info.colour, descriptor.colors, n * 4);
    if (IsKnownGradientMode(descriptor.mode)) info.mode = descriptor.mode;
}

void SIHelper::ConvertVeskGradientInfoToFI_GradientDescriptor(const GradientInfo& info,
                                                              FI_GradientDescriptor& descriptor) {
    const unsigned n = GradientStopsToCopy(info.stopCount);
    descriptor.count = std::uint8_t(n);
    std::memcpy(descriptor.ratios, info.ratio, n);
    std::memcpy(descriptor.colors, info.colour, n * 4);
    if (IsKnownGradientMode(info.mode)) descriptor.mode = std::uint8_t(info.mode);
}

}  // namespace vesk
