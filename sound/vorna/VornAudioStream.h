#pragma once
// Vorn-audio files (".VORNA") and their decoder provider.
//
// File: a 24-byte header ("1FCB", version, channels, rate, sample count,
// largest frame, file size, seek-table word), a table of seek-block sizes,
// then frames: marker 0x9999, payload size, one block per channel pair.
//
// The provider registers "SCI codec" and "SCI stream" interfaces; the
// runtime opens a stream over a fetch callback and pulls interleaved 16-bit
// PCM. Damaged data loses sync and the stream resynchronises on the next
// frame whose successor's marker checks out.
#include <atomic>
#include <cstdint>

#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderProvider.h"
#include "sound/vorna/VornAudioDecoder.h"

constexpr u32 VORNA_HEADER_SIZE = 24;
constexpr u16 VORNA_FRAME_MARKER = 0x9999;
constexpr u32 VORNA_MAX_CHANNELS = 8;
constexpr u32 VORNA_MAX_FRAME = 65535;
constexpr u32 VORNA_SCRATCH_BYTES = 64 * 1024;

struct VornAudioHeader {
    u32 version, channels, rate, sampleCount, largestFrame, fileSize, seekCount, framesPerSeek;
};

// Reads and checks a header image (24 bytes); 0 for a bad magic, version 3 or
// above, rate 0, channels 0 or above 8, or a largest frame above 65,535.
s32 VornAudioParseHeader(const u8* bytes, VornAudioHeader* out);

struct BcfDecoderSlot {
    u32 channels;
    u32 memorySize;
    VornAudioDecoder* decoder;
};

struct BcfStream {
    u8* output;
    u32 outputCapacity;
    u32 decodedBytes;
    u32 handedOut;
    uintptr_t user;
    SCI_FETCH fetch;
    u32 position;
    u32 seekPending;
    u32 lostSync;
    VornAudioHeader header;
    u32 largestFramePlus4;
    u32* seekOffsets;
    // Seek points are sums of block sizes: they rise until a sum passes
    // 4 GB, which only a table of more than 65,537 points reaches. The
    // leading points below that, which a jump finds by halving.
    u32 seekRising;
    u32 durationMs;
    u8* input;
    u32 inputSize;
    u32 filled;
    u32 consumed;
    u32 skip;
    u32 decoderCount;
    BcfDecoderSlot decoders[4];
    float* scratch;   // VORNA_SCRATCH_BYTES: coefficients, and room to interleave
};

s32 VornADec_PRB_Main(HPROVIDER provider, s32 up);

s32 PROVIDER_property(u32 token, void* out, const void* in, void* after);
s32 SCI_startup();
s32 SCI_shutdown();
const char* SCI_error();

// total: the stream's length in bytes when the caller knows it (0: unknown);
// a seek table that does not fit in it is refused. The seek table is read
// before the stream is allocated, so its count never sizes memory by itself.
BcfStream* SCI_stream_open(uintptr_t user, SCI_FETCH fetch, u32 total);
// Gives 0 after damaged data as well as at the end: it resynchronises on the
// next call (callers read through SCI_stream_pull).
s32 SCI_stream_process(BcfStream* s, void* out, s32 bytes);
s32 SCI_stream_property(BcfStream* s, u32 token, void* out, const void* in, void* after);
s32 SCI_stream_seek(BcfStream* s, s32 position);
s32 SCI_stream_close(BcfStream* s);

// Turns C runs of n samples (channel after channel) into n frames of C
// samples; temp holds C * n samples.
void interleave16chunk(s16* buffer, u32 frames, u32 channels, s16* temp);
