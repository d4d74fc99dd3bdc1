#pragma once
// Vorn-audio block decoding: one block of one or two channels into 16-bit PCM.
//
// A block is little-endian 32-bit words read from their least significant
// bit: two raw coefficients, a quantiser per frequency band, then run-length
// coded coefficient widths and values per channel. The coefficients go
// through the inverse DCT; the last N/16 frames of every block are held back
// and blended into the start of the next.
//
// Hostile input never reads outside [in, end): a channel whose bits run out
// is silent for its block, and a sign bit that would lie past end is
// reported as an overrun (*inNext past end) without being loaded.
#include "platform/os/OSTypes.h"

constexpr u32 VORNA_MAX_BANDS = 25;
constexpr u32 VORNA_FLAG_TRANSFORM = 1;
constexpr u32 VORNA_FLAG_SEPARATE_RUNS = 2;

// Block length for a sample rate: 512 below 22050 Hz, 1024 below 44100, else 2048.
u32 VornAudioBlockLength(u32 rate);
// Band count B and band starts e_0..e_B (bandStarts holds VORNA_MAX_BANDS + 1).
u32 VornAudioBandStarts(u32 rate, u32* bandStarts);

struct VornAudioDecoder {
    const float* table;   // the runtime's transform table
    u32 n;
    float scale;          // 2 / sqrt(N)
    u32 bytesPerBlock;    // 2 * N * channels
    u32 overlapBytes;     // N * channels / 8
    u32 blendShift;
    u32 channels;         // 1 or 2
    u32 firstBlock;
    u32 bands;
    u32 tableSize;
    u32 flags;
    u32 memorySize;
    u32 bandStarts[VORNA_MAX_BANDS + 1];
    // The overlap store (overlapBytes) follows the record.
    s16* Overlap() { return reinterpret_cast<s16*>(this + 1); }
};

// Bytes a decoder needs: the record (host-sized) and its overlap store.
u32 VornAudioDecompressMemoryLE(u32 rate, u32 channels);
// Sets up a decoder in memory (VornAudioDecompressMemoryLE bytes, aligned for
// the record); null for channel counts other than 1 and 2 or rate 0.
VornAudioDecoder* VornAudioDecompressOpenLE(void* memory, u32 rate, u32 channels, u32 flags);
// Decodes the block at in (the payload ends at end) into out (room for
// bytesPerBlock bytes); *outBytes: PCM bytes produced; *inNext: the next
// block. scratch holds channels * N floats. skip (may be null): PCM frames
// still to drop after an exact seek.
void VornAudioDecompressLE(VornAudioDecoder* decoder, s16* out, u32* outBytes, const u8* in, const u8** inNext,
                           const u8* end, float* scratch, u32* skip);
