// chimegen OUT.wav [chime|select|back]: writes one of the demo disc's UI
// sounds, 32,028 Hz 16-bit stereo, made by us for the UI bank; exact integer
// rounding so every build writes the same bytes. The chime (the default) is
// a two-tone bell (880 Hz and its fifth) decaying over 0.6 s; the buttons'
// sounds are 90 ms blips, "select" at 1,500 Hz and "back" at 1,000 Hz, pitches
// nothing else on the disc plays, so a recording tells them apart.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/AudioWav.h"

int main(int argc, char** argv) {
    const char* kind = argc == 3 ? argv[2] : "chime";
    const bool chime = std::strcmp(kind, "chime") == 0;
    const double blipHz = std::strcmp(kind, "select") == 0 ? 1500.0 : std::strcmp(kind, "back") == 0 ? 1000.0 : 0.0;
    if ((argc != 2 && argc != 3) || (!chime && blipHz == 0.0)) {
        std::fputs("usage: chimegen OUT.wav [chime|select|back]\n", stderr);
        return 2;
    }
    constexpr u32 Rate = 32028;
    const u32 Frames = chime ? Rate * 6 / 10 : Rate * 9 / 100;
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(file.data(), Rate, 2, Frames);
    for (u32 i = 0; i < Frames; ++i) {
        const double t = double(i) / Rate;
        const double attack = t < 0.005 ? t / 0.005 : 1.0;
        double v = 0.0;
        if (chime) {
            v = attack * std::exp(-6.0 * t) *
                (0.6 * std::sin(2.0 * M_PI * 880.0 * t) + 0.3 * std::sin(2.0 * M_PI * 1320.0 * t));
        } else {
            // Full for 60 ms, then down to nothing by the end.
            const double release = t < 0.06 ? 1.0 : (0.09 - t) / 0.03;
            v = 0.6 * attack * release * std::sin(2.0 * M_PI * blipHz * t);
        }
        const s16 sample = s16(std::lround(v * 20000.0));
        for (int c = 0; c < 2; ++c) {
            file.push_back(u8(u16(sample) & 0xFF));
            file.push_back(u8(u16(sample) >> 8));
        }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "chimegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
