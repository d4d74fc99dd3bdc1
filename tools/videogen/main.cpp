// videogen KIND DIR: writes the pictures (frames/frame_NNN.png) and the sound
// (tone.wav, 32,028 Hz 16-bit stereo) of one of the demo disc's videos for
// halctool vrn build. KIND: logo-ntsc, logo-pal (2 s), credits (4 s); all
// 25 frames a second, 160 x 120: a colour wash that turns with time and a
// white square crossing it, over a steady tone. Exact integer arithmetic, so
// every build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "platform/audio/AudioWav.h"

namespace {

struct VideoKind {
    const char* name;
    int seconds;
    int hue;    // 0..255: where the wash starts
    int toneHz;
};

const VideoKind kKinds[] = {{"logo-ntsc", 2, 0, 440}, {"logo-pal", 2, 85, 523}, {"credits", 4, 170, 330}};

constexpr int kWidth = 160, kHeight = 120, kFps = 25, kRate = 32028;

bool WriteBytes(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(data, 1, size, f) == size;
    return f != nullptr && std::fclose(f) == 0 && ok;
}

// A colour wheel of 256 steps.
void Wheel(int h, u8& r, u8& g, u8& b) {
    h &= 255;
    const int s = (h % 85) * 3;
    if (h < 85) {
        r = u8(255 - s), g = u8(s), b = 0;
    } else if (h < 170) {
        r = 0, g = u8(255 - s), b = u8(s);
    } else {
        r = u8(s), g = 0, b = u8(255 - s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const VideoKind* kind = nullptr;
    for (const VideoKind& k : kKinds) {
        if (argc == 3 && std::strcmp(argv[1], k.name) == 0) kind = &k;
    }
    if (kind == nullptr) {
        std::fputs("usage: videogen logo-ntsc|logo-pal|credits DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[2];
    const int frames = kind->seconds * kFps;
    std::vector<unsigned char> buffer(size_t(kWidth) * kHeight * 8 + 4096);
    for (int f = 0; f < frames; ++f) {
        Image image(kWidth, kHeight, 32);
        const int square = 24, sx = (kWidth - square) * f / (frames - 1), sy = (kHeight - square) / 2;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                u8 r, g, b;
                Wheel(kind->hue + f * 2 + x / 4, r, g, b);
                const bool inSquare = x >= sx && x < sx + square && y >= sy && y < sy + square;
                image.SetPixelRGBA(x, y, inSquare ? ColorRGBA(255, 255, 255, 255) : ColorRGBA(r, g, b, 255));
            }
        }
        MemoryFile memory(buffer.data(), u32(buffer.size()), false);
        PngWriter png;
        char name[32];
        std::snprintf(name, sizeof(name), "/frames/frame_%03d.png", f);
        if (!png.Write(&image, &memory) || !WriteBytes(dir + name, buffer.data(), memory.Tell())) {
            std::fprintf(stderr, "videogen: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    const u32 samples = u32(kind->seconds * kRate);
    std::vector<u8> wav(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(wav.data(), kRate, 2, samples);
    for (u32 i = 0; i < samples; ++i) {
        // A quarter-scale sine, faded in and out over 20 ms so it does not click.
        const u32 edge = std::min(i, samples - 1 - i);
        const double fade = edge < 640 ? double(edge) / 640.0 : 1.0;
        const s16 v = s16(std::lround(8000.0 * fade * std::sin(2.0 * M_PI * kind->toneHz * i / kRate)));
        for (int c = 0; c < 2; ++c) {
            wav.push_back(u8(u16(v) & 0xFF));
            wav.push_back(u8(u16(v) >> 8));
        }
    }
    if (!WriteBytes(dir + "/tone.wav", wav.data(), wav.size())) {
        std::fprintf(stderr, "videogen: cannot write %s/tone.wav\n", dir.c_str());
        return 1;
    }
    return 0;
}
