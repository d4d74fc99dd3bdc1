// chimegen OUT.wav: writes the demo disc's chime, a two-tone bell (880 Hz and
// its fifth) decaying over 0.6 s, 32,028 Hz 16-bit stereo. Made by us for the
// UI bank; exact integer rounding so every build writes the same bytes.
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/audio/AudioWav.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: chimegen OUT.wav\n", stderr);
        return 2;
    }
    constexpr u32 Rate = 32028;
    constexpr u32 Frames = Rate * 6 / 10;
    std::vector<u8> file(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(file.data(), Rate, 2, Frames);
    for (u32 i = 0; i < Frames; ++i) {
        const double t = double(i) / Rate;
        const double attack = t < 0.005 ? t / 0.005 : 1.0;
        const double envelope = attack * std::exp(-6.0 * t);
        const double v = envelope * (0.6 * std::sin(2.0 * M_PI * 880.0 * t) + 0.3 * std::sin(2.0 * M_PI * 1320.0 * t));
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
