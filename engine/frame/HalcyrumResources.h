#pragma once
// The engine's built-in resources: "Halcyrum/MissingTexture", a 32 x 32
// picture of 3 bytes per pixel (R, G, B), rows top to bottom: magenta with a
// darker anti-aliased diagonal from the lower left to the upper right.
#include "platform/os/OSTypes.h"

namespace HalcyrumResources {

constexpr int kMissingTextureSize = 32;
constexpr int kMissingTextureBytes = kMissingTextureSize * kMissingTextureSize * 3;  // 3,072

extern const char* const kMissingTextureName;  // "Halcyrum/MissingTexture"

// The picture's bytes (built before main).
const u8* MissingTexture();

// Whether the registration with the resource registry succeeded.
bool IsRegistered();

}  // namespace HalcyrumResources

// Called first by the frame so that this unit, and its registration, is
// always part of the program.
void HalcyrumResources_ForceSymbolReferences();
