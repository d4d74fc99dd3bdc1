#pragma once
// Amounts read from a save file, made fit for what the game does with them
// (summing, dividing, showing, handing to the sound system): a save may hold
// any bit pattern, and a value that is not a number, infinite or negative
// where only a size can be reads as 0.
#include <cmath>

namespace EProfile {

// Times, weights, sizes: finite and not negative, else 0.
inline float StoredAmount(float value) { return std::isfinite(value) && value >= 0.0f ? value : 0.0f; }

// A volume in percent: 0 to 100; a value that is not finite reads as 0.
inline float StoredPercent(float value) {
    if (!std::isfinite(value) || value < 0.0f) return 0.0f;
    return value <= 100.0f ? value : 100.0f;
}

}  // namespace EProfile
