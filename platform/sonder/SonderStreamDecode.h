#pragma once
// Sonder runtime stand-in: the decoding side of streams, run by the mixer
// with the runtime lock held, and whole-image decoding for samples.
#include <vector>

#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"

// Makes frame at present in the stream's window, and the frame after it when
// the sound has one; frames before at may be dropped. False when the sound
// ends before at, or a read failed (error set). A frame behind the window
// restarts decoding from the top.
bool SDR_stream_need(SDR_STREAM& stream, u64 at);
// Frame at (present in the window).
inline const s16* SDR_stream_frame(const SDR_STREAM& stream, u64 at) {
    return stream.window.data() + size_t(at - stream.windowStart) * stream.channels;
}
// True when frame at is in the window.
inline bool SDR_stream_has(const SDR_STREAM& stream, u64 at) {
    return at >= stream.windowStart && at < stream.windowStart + stream.windowFrames;
}

// Decodes a whole sound image with the stream provider of typeName's file
// type into 16-bit PCM: a block of the runtime's memory (SDR_mem_alloc_lock,
// freed with SDR_mem_free_lock) of pcmBytes whole frames, null when there are
// none. False when there is no provider, it cannot open the image, or the PCM
// outgrows what the runtime's memory can give (a few bytes of input may
// decode to many frames): nothing is kept then.
bool SDR_decode_image(const char* typeName, const void* data, u32 bytes, u8*& pcm, u32& pcmBytes, u32& rate,
                      u32& channels);
