// songgen OUT.wav SECONDS VARIANT: writes one of the demo disc's songs (see
// DemoSong.h) as a WAV file for halctool vorna encode. Run by the build.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio/AudioWav.h"
#include "tools/songgen/DemoSong.h"

// Parses the arguments, generates the samples and builds the whole WAV image in memory, then
// writes it with one call. It returns 2 for bad arguments and 1 for a failed write, after removing
// the output path.
int main(int argc, char** argv) {
    char* end1 = nullptr;
    char* end2 = nullptr;
    const unsigned long seconds = argc == 4 ? std::strtoul(argv[2], &end1, 10) : 0;
    const unsigned long variant = argc == 4 ? std::strtoul(argv[3], &end2, 10) : 0;
    // The argc test must come first: with another count both end pointers are still null.
    if (argc != 4 || *end1 != '\0' || *end2 != '\0' || seconds == 0 || seconds > 600 || variant > 2) {
        std::fprintf(stderr, "usage: songgen OUT.wav SECONDS(1-600) VARIANT(0-2)\n");
        return 2;
    }
    const std::vector<s16> pcm = demosong::Make(u32(seconds), u32(variant));
    std::vector<u8> file(SDR_WAV_HEADER_SIZE + pcm.size() * 2);
    SDR_wav_header(file.data(), demosong::kRate, 2, u32(pcm.size() / 2));
    for (size_t i = 0; i < pcm.size(); ++i) {
        file[SDR_WAV_HEADER_SIZE + 2 * i] = u8(u16(pcm[i]));
        file[SDR_WAV_HEADER_SIZE + 2 * i + 1] = u8(u16(pcm[i]) >> 8);
    }
    FILE* f = std::fopen(argv[1], "wb");
    const bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose runs even after a short write, and its own failure counts, since buffered bytes may
    // reach the disk only then.
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "songgen: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
