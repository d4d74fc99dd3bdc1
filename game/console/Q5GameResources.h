#pragma once
// The game's built-in resources: "Q5Game/HomeButtonIcon", the icon that tells
// that the HOME Menu is not available now: 56 x 56 pixels of 4 bytes (R, G,
// B, A, the 32-bit layout of Image), rows top to bottom; a white disc in a
// red ring crossed by a red bar, transparent around it.
#include "platform/os/OSTypes.h"

namespace Q5GameResources {

constexpr int kHomeButtonIconSize = 56;
constexpr unsigned kHomeButtonIconBytes = kHomeButtonIconSize * kHomeButtonIconSize * 4;  // 12,544

extern const char* const kHomeButtonIconName;  // "Q5Game/HomeButtonIcon"

// Whether the registration with the resource registry succeeded. Calling it
// also keeps this unit, and its registration, in the program.
bool IsRegistered();

}  // namespace Q5GameResources
