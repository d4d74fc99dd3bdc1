#include "tools/songgen/DemoSong.h"

#include <cmath>

namespace demosong {

std::vector<s16> Make(u32 seconds, u32 variant) {
    static const double kNotes[3][4] = {
        {220.00, 277.18, 329.63, 277.18},  // A C# E C#
        {196.00, 246.94, 293.66, 246.94},  // G B D B
        {174.61, 220.00, 261.63, 220.00},  // F A C A
    };
    const double* notes = kNotes[variant % 3];
    const u32 frames = seconds * kRate;
    std::vector<s16> pcm(size_t(frames) * 2);
    for (u32 f = 0; f < frames; ++f) {
        const u32 inBar = f % kBarFrames;
        const u32 inBeat = f % kBeatFrames;
        const double t = double(inBeat) / kRate;
        // A quiet plucked note per beat, fading over the beat.
        double v = 3000.0 * std::exp(-4.0 * t) * std::sin(2.0 * M_PI * notes[inBar / kBeatFrames] * t);
        if (inBar < kClickFrames) {
            // The bar click: a 2 kHz burst, full at the bar's first frame.
            const double c = double(inBar) / kRate;
            v += (kClickPeak - 3000.0) * (1.0 - double(inBar) / kClickFrames) * std::cos(2.0 * M_PI * 2000.0 * c);
        }
        const s16 s = s16(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
        pcm[size_t(f) * 2] = s;
        pcm[size_t(f) * 2 + 1] = s;
    }
    return pcm;
}

}  // namespace demosong
