#include "game/console/Q5GameResources.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/serialization/ResourceManager.h"

namespace Q5GameResources {

const char* const kHomeButtonIconName = "Q5Game/HomeButtonIcon";

namespace {

using IconPixels = std::array<u8, kHomeButtonIconBytes>;

// Coverage of a shape edge at signed distance d (inside negative), one pixel soft.
float Q5Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

IconPixels BuildHomeButtonIcon() {
    IconPixels pixels{};
    constexpr float kCentre = kHomeButtonIconSize * 0.5f;
    constexpr float kOuter = 26.0f;  // ring's outer radius
    constexpr float kInner = 20.0f;  // white disc's radius
    constexpr float kBarHalf = 3.5f;
    for (int y = 0; y < kHomeButtonIconSize; ++y) {
        for (int x = 0; x < kHomeButtonIconSize; ++x) {
            const float px = float(x) + 0.5f - kCentre, py = float(y) + 0.5f - kCentre;
            const float r = std::sqrt(px * px + py * py);
            const float shape = Q5Cover(r - kOuter);
            // Red where the ring or the bar (top left to bottom right) is.
            const float bar = Q5Cover(std::fabs(px - py) / std::sqrt(2.0f) - kBarHalf);
            const float red = std::max(1.0f - Q5Cover(r - kInner), bar);
            u8* p = &pixels[size_t(y * kHomeButtonIconSize + x) * 4];
            p[0] = u8(std::lround(255.0f));
            p[1] = u8(std::lround(255.0f * (1.0f - red) + 32.0f * red));
            p[2] = u8(std::lround(255.0f * (1.0f - red) + 32.0f * red));
            p[3] = u8(std::lround(255.0f * shape));
        }
    }
    return pixels;
}

const IconPixels homeButtonIcon = BuildHomeButtonIcon();

// Registered before main; defined after the pixels, so they are built first.
const bool registered =
    ResourceManager::Instance()->AddResource(kHomeButtonIconName, homeButtonIcon.data(), kHomeButtonIconBytes);

}  // namespace

bool IsRegistered() { return registered; }

}  // namespace Q5GameResources
