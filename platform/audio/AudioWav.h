#pragma once
// RIFF WAVE files of 16-bit PCM: the only kind the tools, the Sonder sample
// loader and the audio dump read or write. (The SDR_ names are the Sonder
// runtime's, which calls them most.)
#include "platform/os/OSTypes.h"

constexpr u32 SDR_WAV_HEADER_SIZE = 44;

struct SDR_WAV_INFO {
    u32 rate;
    u32 channels;
    u32 frames;            // PCM frames (one sample per channel each)
    const u8* samples;     // little-endian 16-bit, interleaved, inside the file image
};

// Reads the "fmt " and "data" chunks of a file image; 1 on success. Chunks are
// walked by their sizes (bounds-checked); a data chunk cut by the file's end
// gives the whole frames that are there.
s32 SDR_wav_parse(const void* image, u32 size, SDR_WAV_INFO* out);

// Writes the 44-byte header of a canonical 16-bit PCM file; 0 when the data
// would not fit a RIFF file.
s32 SDR_wav_header(u8* out, u32 rate, u32 channels, u32 frames);
