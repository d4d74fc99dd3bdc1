#include "engine/frame/HalcyrumResources.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/serialization/ResourceManager.h"

namespace HalcyrumResources {

const char* const kMissingTextureName = "Halcyrum/MissingTexture";

namespace {

std::array<u8, kMissingTextureBytes> BuildMissingTexture() {
    std::array<u8, kMissingTextureBytes> pixels{};
    constexpr float kHalfWidth = 2.0f;  // of the diagonal stroke, in pixels
    for (int y = 0; y < kMissingTextureSize; ++y) {
        for (int x = 0; x < kMissingTextureSize; ++x) {
            // Distance of the pixel centre from the line from (0, 31) to (31, 0).
            float distance = std::fabs((x + 0.5f) + (y + 0.5f) - kMissingTextureSize) / std::sqrt(2.0f);
            float coverage = std::clamp(kHalfWidth + 0.5f - distance, 0.0f, 1.0f);
            float shade = 1.0f - 0.6f * coverage;
            u8 level = static_cast<u8>(std::lround(255.0f * shade));
            u8* p = &pixels[(y * kMissingTextureSize + x) * 3];
            p[0] = level;
            p[1] = 0;
            p[2] = level;
        }
    }
    return pixels;
}

const std::array<u8, kMissingTextureBytes> missingTexture = BuildMissingTexture();

// Registered with the resource registry before main; defined
// after the picture, so the picture is built first.
const bool registered = ResourceManager::Instance()->AddResource(kMissingTextureName, missingTexture.data(),
                                                                 static_cast<unsigned int>(missingTexture.size()));

}  // namespace

const u8* MissingTexture() { return missingTexture.data(); }

bool IsRegistered() { return registered; }

}  // namespace HalcyrumResources

void HalcyrumResources_ForceSymbolReferences() {}
