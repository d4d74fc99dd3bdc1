#pragma once
// The demo trainer's voice: spoken lines as synthesized syllables, a pulse of
// harmonics near 125 Hz shaped by the formants of each syllable's vowel, with
// a burst of noise for its consonants. Mono 16-bit at the console's 32,028 Hz.
// Plain arithmetic with rounding fixed, so every build writes the same bytes.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace voicegen {

class VoiceSynth {
public:
    static constexpr u32 kRate = 32028;
    // The voice's pitch: each syllable's lies within 4% of it (a line falls
    // gently from its first syllable to its last).
    static constexpr double kPitchHz = 125.0;

    // Speaks words separated by spaces, each of syllables separated by '-'
    // ("keep go-ing"): a syllable's letters before its first vowel (a, e, i,
    // o, u, y) are its consonants, the vowel sets its colour, the rest is
    // dropped. Empty for a text without a vowel.
    static std::vector<s16> Speak(const std::string& text);

    // The length of Speak(text) in milliseconds, rounded up.
    static u32 LengthMs(const std::string& text);
};

}  // namespace voicegen
