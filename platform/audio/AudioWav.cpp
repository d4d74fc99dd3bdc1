/*
 * Reads and writes 16-bit PCM WAV headers in memory, byte by byte, so host byte order and
 * alignment don't matter. The parser returns a pointer into the caller's image, which must outlive
 * the result. The writer fills only the header; the samples are left to the caller.
 */
#include "platform/audio/AudioWav.h"

#include <cstring>

namespace {

u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u32 Le16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

}  // namespace

s32 SDR_wav_parse(const void* image, u32 size, SDR_WAV_INFO* out) {
    const u8* p = static_cast<const u8*>(image);
    if (p == nullptr || out == nullptr || size < 12) return 0;
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return 0;
    bool haveFormat = false;
    u32 rate = 0, channels = 0;
    u32 at = 12;
    // at never passes size, so the unsigned subtraction cannot wrap. A tail under 8 bytes holds no
    // chunk header and ends the walk.
    while (size - at >= 8) {
        const u8* chunk = p + at;
        const u32 length = Le32(chunk + 4);
        const u32 room = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > room) return 0;
            const u32 format = Le16(chunk + 8);
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            const u32 bits = Le16(chunk + 22);
            if (format != 1 || bits != 16 || channels == 0 || rate == 0) return 0;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame count needs the channel count, so the format must come first.
            if (!haveFormat) return 0;
            // With length 1000 but room 402, stereo gives 402 / 4 = 100 frames and the last 2
            // bytes are dropped.
            const u32 bytes = length < room ? length : room;
            out->rate = rate;
            out->channels = channels;
            out->frames = bytes / (2 * channels);
            out->samples = chunk + 8;
            return 1;
        }
        if (length > room) return 0;
        // Chunks are padded to even sizes: a length of 5 advances 14 bytes.
        at += 8 + length + (length & 1);
        if (at > size) return 0;
    }
    return 0;
}

s32 SDR_wav_header(u8* out, u32 rate, u32 channels, u32 frames) {
    if (out == nullptr || channels == 0 || channels > 0xFFFF) return 0;
    // 64 bits keep the product from wrapping before the limit check. The 36 is the header after
    // its first 8 bytes: 100 stereo frames give 400 data bytes and a RIFF size of 436.
    const u64 bytes = u64(frames) * channels * 2;
    if (bytes + 36 > 0xFFFFFFFFull) return 0;
    std::memcpy(out, "RIFF", 4);
    Put32(out + 4, u32(bytes + 36));
    std::memcpy(out + 8, "WAVEfmt ", 8);
    Put32(out + 16, 16);
    Put16(out + 20, 1);
    Put16(out + 22, channels);
    Put32(out + 24, rate);
    Put32(out + 28, rate * channels * 2);
    Put16(out + 32, channels * 2);
    Put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    Put32(out + 40, u32(bytes));
    return 1;
}
