/*
 * Turns syllable text into 16-bit samples. Split cuts the text into consonants, one vowel and a
 * word-end mark; Speak then appends a noise burst, a voiced part and a silence for each syllable
 * to one wave, and scales the whole at the end. LengthMs runs the same synthesis and counts its
 * samples, so a change to any duration here also changes the lengths it reports.
 */
#include "tools/voicegen/VoiceSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace voicegen {
namespace {

constexpr double kPeak = 14000.0;      // the loudest sample of a line
constexpr double kVowelMs = 190.0;     // each syllable's voiced part
constexpr double kSyllableGapMs = 25.0;
constexpr double kWordGapMs = 70.0;

struct Syllable {
    std::string consonants;
    char vowel = 'a';
    bool wordEnd = false;
};

// F1, F2, F3 of the vowels, in Hz.
void Formants(char vowel, double out[3]) {
    static const struct {
        char vowel;
        double f[3];
    } table[] = {
        {'a', {730, 1090, 2440}}, {'e', {530, 1840, 2480}}, {'i', {300, 2250, 3000}},
        {'o', {570, 840, 2410}},  {'u', {320, 870, 2240}},  {'y', {300, 1900, 2500}},
    };
    for (const auto& row : table) {
        if (row.vowel == vowel) {
            std::memcpy(out, row.f, sizeof row.f);
            return;
        }
    }
    std::memcpy(out, table[0].f, sizeof table[0].f);
}

bool IsVowel(char c) { return std::strchr("aeiouy", c) != nullptr && c != '\0'; }

// Works as a small state machine over the letters: "go-ing" gives g + o, then i with its word end
// set. Anything after the first vowel of a syllable is ignored.
std::vector<Syllable> Split(const std::string& text) {
    std::vector<Syllable> out;
    Syllable cur;
    bool seenVowel = false;
    auto close = [&](bool wordEnd) {
        if (seenVowel) {
            cur.wordEnd = wordEnd;
            out.push_back(cur);
        } else if (wordEnd && !out.empty()) {
            // A last part without a vowel makes no syllable, but the word still ends: in "le-s
            // bra" the mark goes to "le", which keeps the longer gap before "bra".
            out.back().wordEnd = true;
        }
        cur = Syllable();
        seenVowel = false;
    };
    for (char raw : text) {
        const char c = char(std::tolower(static_cast<unsigned char>(raw)));
        if (c == ' ') {
            close(true);
        } else if (c == '-') {
            close(false);
        } else if (!seenVowel && IsVowel(c)) {
            cur.vowel = c;
            seenVowel = true;
        } else if (!seenVowel && c >= 'a' && c <= 'z') {
            cur.consonants += c;
        }
    }
    close(true);
    return out;
}

// Noise for a consonant: hissing ones high-passed and longer, others a
// short plain burst.
double ConsonantMs(const std::string& consonants) {
    // One hissing letter anywhere in the cluster makes the whole burst long. No consonants means
    // no noise frames, and the syllable starts with its vowel.
    if (consonants.empty()) return 0.0;
    return consonants.find_first_of("sfzxch") != std::string::npos ? 70.0 : 25.0;
}

u32 Frames(double ms) { return u32(std::lround(ms * VoiceSynth::kRate / 1000.0)); }

}  // namespace

std::vector<s16> VoiceSynth::Speak(const std::string& text) {
    const std::vector<Syllable> syllables = Split(text);
    std::vector<double> wave;
    // The fixed seed makes each call repeat the same samples; the state runs on from syllable to
    // syllable, so their bursts differ.
    u32 noise = 0x1234567u;
    for (size_t s = 0; s < syllables.size(); ++s) {
        const Syllable& syl = syllables[s];
        const double ms = ConsonantMs(syl.consonants);
        const u32 noiseFrames = Frames(ms);
        const bool hiss = syl.consonants.find_first_of("sfzxch") != std::string::npos;
        double previous = 0.0;
        for (u32 i = 0; i < noiseFrames; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double white = double(int((noise >> 8) & 0xFFFF) - 0x8000) / 32768.0;
            // The difference of neighbouring samples is a simple high-pass filter.
            const double v = hiss ? white - previous : white;
            previous = white;
            const double env = std::sin(M_PI * double(i) / noiseFrames);
            wave.push_back(0.18 * env * v);
        }
        // The pitch falls 8% over the line, from 4% above to 4% below.
        const double fall = syllables.size() > 1 ? double(s) / double(syllables.size() - 1) : 0.5;
        // With several syllables this runs from 130 Hz down to 120 Hz; a single one gets 125 Hz.
        const double f0 = kPitchHz * (1.04 - 0.08 * fall);
        double formants[3];
        Formants(syl.vowel, formants);
        const u32 frames = Frames(kVowelMs);
        const u32 attack = Frames(15.0), release = Frames(40.0);
        for (u32 i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            double v = 0.0;
            // Sums the harmonics below 3800 Hz, 29 of them at 130 Hz. Each is louder the nearer it
            // lies to a formant, and the fundamental has a gain of at least 1.
            for (int k = 1; k * f0 < 3800.0; ++k) {
                const double f = k * f0;
                double gain = k == 1 ? 1.0 : 0.0;
                const double weights[3] = {1.0, 0.7, 0.35};
                for (int n = 0; n < 3; ++n) {
                    const double width = 60.0 + 0.06 * formants[n];
                    const double d = (f - formants[n]) / width;
                    gain += weights[n] / (1.0 + d * d);
                }
                v += gain / std::sqrt(double(k)) * std::sin(2.0 * M_PI * f * t);
            }
            double env = 1.0;
            // The fades avoid clicks at the edges. They take 480 and 1281 of the 6085 frames, so
            // they do not overlap.
            if (i < attack) env = 0.5 - 0.5 * std::cos(M_PI * double(i) / attack);
            if (i + release > frames) env = 0.5 - 0.5 * std::cos(M_PI * double(frames - i) / release);
            wave.push_back(env * v);
        }
        wave.insert(wave.end(), Frames(syl.wordEnd ? kWordGapMs : kSyllableGapMs), 0.0);
    }
    double loudest = 0.0;
    for (double v : wave) loudest = std::max(loudest, std::fabs(v));
    std::vector<s16> pcm(wave.size());
    // A text without syllables leaves the wave empty, so this loop does not divide by a zero peak.
    for (size_t i = 0; i < wave.size(); ++i) pcm[i] = s16(std::lround(wave[i] * kPeak / loudest));
    return pcm;
}

// Counts the silence after the last word too. Adding kRate - 1 rounds up: 32,029 frames give 1001
// ms.
u32 VoiceSynth::LengthMs(const std::string& text) {
    const u64 frames = Speak(text).size();
    return u32((frames * 1000 + kRate - 1) / kRate);
}

}  // namespace voicegen
