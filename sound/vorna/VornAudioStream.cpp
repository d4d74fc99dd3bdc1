/*
 * Reads a framed Vorn-audio file through a fetch callback, hands out PCM on demand, and registers
 * these functions with the provider registry. Opening parses the header and seek table and lays
 * the whole stream out in one memory block. Each process call first repairs lost sync or completes
 * a pending seek, then repeats a cycle: hand out decoded bytes, top up the input, recognise a
 * frame, decode it. The fill and consumed counts delimit the compressed bytes still waiting, while
 * the position counts bytes taken from the source. Errors in the data set a lost-sync flag, which
 * the next process call acts on.
 */
#include "sound/vorna/VornAudioStream.h"

#include <algorithm>
#include <cstring>

#include "platform/sonder/SonderMemory.h"

namespace {

// Atomic because it is shared by all streams. An empty text means no error, which SCI_error
// reports as null.
std::atomic<const char*> s_Error{""};

u32 Le16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
u32 Le32(const u8* p) { return Le16(p) | Le16(p + 2) << 16; }

u32 Align64(u64 v) { return u32((v + 63) & ~u64(63)); }

// Reads two bytes, so callers check first that both are in the buffer.
bool IsMarker(const u8* p) { return Le16(p) == VORNA_FRAME_MARKER; }

// A payload larger than the header's largest frame cannot come from a valid
// file; recognition and resynchronisation share this one limit, or a header
// that one accepts and the other refuses would stall the stream for ever.
bool PayloadFits(const BcfStream& s, u32 payload) { return payload <= s.header.largestFrame; }

// Yields 0 rather than a wrapped, huge count should consumed ever exceed filled.
u32 Unconsumed(const BcfStream& s) { return s.filled > s.consumed ? s.filled - s.consumed : 0; }

// Drops the bytes before from and makes the rest the start of the unconsumed input. The stream
// position stays, as it counts fetched bytes, not buffered ones.
void MoveToStart(BcfStream& s, u32 from) {
    if (from > s.filled) from = s.filled;
    std::memmove(s.input, s.input + from, s.filled - from);
    s.filled -= from;
    s.consumed = 0;
}

// Fetches exactly bytes (less only when the source runs dry).
s32 FetchAll(uintptr_t user, SCI_FETCH fetch, u8* buffer, u32 bytes, s32 offset) {
    u32 done = 0;
    while (done < bytes) {
        // Only the first request carries the offset; the following ones pass -1 to read on from
        // there. The count is capped below in case the source reports more than was asked.
        const s32 got = fetch(user, buffer + done, s32(bytes - done), done ? -1 : offset);
        if (got <= 0) break;
        done += u32(got) < bytes - done ? u32(got) : bytes - done;
    }
    return s32(done);
}

// Folds errors and end of data into 0 and caps the count, so callers can add the result to filled
// without overrunning the buffer.
s32 Fetch(BcfStream& s, void* buffer, u32 bytes) {
    if (bytes == 0) return 0;
    const s32 got = s.fetch(s.user, buffer, s32(bytes), -1);
    if (got <= 0) return 0;
    return got > s32(bytes) ? s32(bytes) : got;
}

// Tops up the input buffer; false when no unconsumed byte is left.
bool FillInput(BcfStream& s) {
    u32 wanted = s.largestFramePlus4;
    if (Unconsumed(s) >= 4 && IsMarker(s.input + s.consumed)) {
        // Asks for the frame and the 4 bytes after it, so that the next marker can be checked: a
        // payload of 100 wants 4 + 100 + 4 = 108 bytes. The largest frame plus 4 remains the
        // ceiling.
        const u32 next = Le16(s.input + s.consumed + 2) + 8;
        if (next < wanted) wanted = next;
    }
    if (Unconsumed(s) < wanted) {
        if (s.consumed > s.filled) s.consumed = s.filled;
        // Sliding is put off until the rest of the buffer is too small for what is wanted, which
        // saves a move per frame.
        if (s.inputSize - s.consumed < wanted && s.consumed > 0) MoveToStart(s, s.consumed);
        // A source may deliver less than asked; ask again until it has nothing.
        while (Unconsumed(s) < wanted && s.filled < s.inputSize) {
            const s32 got = Fetch(s, s.input + s.filled, s.inputSize - s.filled);
            if (got == 0) break;
            s.filled += u32(got);
            s.position += u32(got);
        }
    }
    // True even when less than wanted arrived: the last frame of a file has no successor to wait
    // for.
    return Unconsumed(s) > 0;
}

// The length of the complete frame at the consumed bytes; 0 when it is not
// complete yet or sync was lost.
u32 RecogniseFrame(BcfStream& s) {
    const u32 available = Unconsumed(s);
    if (available == 0) return 0;
    const u8* p = s.input + s.consumed;
    if (available < 4) return 0;
    if (!IsMarker(p)) {
        s.lostSync = 1;
        return 0;
    }
    const u32 payload = Le16(p + 2);
    if (!PayloadFits(s, payload)) {
        s.lostSync = 1;
        return 0;
    }
    const u32 frame = 4 + payload;
    // An incomplete frame is not a sync error. FillInput has already asked for all of it, so the
    // source has run dry.
    if (frame > available) return 0;
    // A marker value can also occur inside a payload, so a frame counts only if another marker
    // follows it. At the end of the data, with fewer than 2 bytes left over, the check is dropped.
    if (available - frame >= 2 && !IsMarker(p + frame)) {
        s.lostSync = 1;
        return 0;
    }
    return frame;
}

// Runs the decoders one after another over the same payload, each starting where the last one
// stopped, and appends their output. The frame must be complete in the input buffer, as
// RecogniseFrame ensures.
void DecodeFrame(BcfStream& s, u32 frame) {
    const u8* payload = s.input + s.consumed + 4;
    const u8* end = s.input + s.consumed + frame;
    const u8* at = payload;
    u8* out = s.output;
    u32 produced = 0;
    const u32 skipBefore = s.skip;
    u32 skip = skipBefore;
    for (u32 i = 0; i < s.decoderCount; ++i) {
        // Each decoder holds other channels of the same moment, so each starts from the same skip
        // count; only the last one's remainder is stored.
        skip = skipBefore;
        u32 bytes = 0;
        const u8* next = at;
        VornAudioDecompressLE(s.decoders[i].decoder, reinterpret_cast<s16*>(out + produced), &bytes, at, &next, end,
                              s.scratch, &skip);
        if (next > end) {
            // The block ran past its frame: nothing of this frame is used.
            s.consumed = s.consumed + frame;
            if (s.consumed > s.filled) s.consumed = s.filled;
            s.lostSync = 1;
            return;
        }
        at = next;
        produced += bytes;
    }
    s.skip = skip;
    const u32 channels = s.header.channels;
    if (channels > 2 && produced) {
        // Above two channels the decoders deliver one run per channel, which have to be woven into
        // frames. The scratch area is free again by now.
        interleave16chunk(reinterpret_cast<s16*>(out), produced / (2 * channels), channels,
                          reinterpret_cast<s16*>(s.scratch));
    }
    s.decodedBytes = produced;
    s.handedOut = 0;
    s.consumed += frame;
}

// Looks for a marker whose payload length leads exactly to a second marker, and makes that frame
// the start of the buffer. Frames whose successor has not been fetched yet are kept as candidates
// and tested after the next fetch. With a marker at 10 and a payload of 50, the second must be at
// 64.
void Resynchronise(BcfStream& s) {
    MoveToStart(s, s.consumed);
    struct candidate {
        u32 start, next;
    } candidates[8];
    for (;;) {
        u32 count = 0;
        for (u32 j = 0; j + 4 < s.filled; ++j) {
            if (!IsMarker(s.input + j)) continue;
            const u32 payload = Le16(s.input + j + 2);
            if (!PayloadFits(s, payload)) continue;
            const u32 next = j + 4 + payload;
            if (next + 2 <= s.filled) {
                if (IsMarker(s.input + next)) {
                    MoveToStart(s, j);
                    s.lostSync = 0;
                    return;
                }
            } else if (count < 8) {
                candidates[count++] = candidate{j, next};
            }
        }
        // Make room, but never drop a candidate frame: its successor may be
        // the next thing fetched.
        u32 dropped = 0;
        if (s.filled > s.header.largestFrame + 8) {
            dropped = s.header.largestFrame + 8;
            // Candidates are stored in rising order, so the first one bounds what may be dropped.
            if (count && candidates[0].start < dropped) dropped = candidates[0].start;
            MoveToStart(s, dropped);
        }
        const s32 got = Fetch(s, s.input + s.filled, s.inputSize - s.filled);
        if (got == 0) {
            // The source is exhausted: an empty buffer with the flag cleared makes process end
            // normally instead of searching again.
            s.filled = s.consumed = 0;
            s.lostSync = 0;
            return;
        }
        s.filled += u32(got);
        s.position += u32(got);
        for (u32 c = 0; c < count; ++c) {
            if (candidates[c].start < dropped) continue;
            // Candidate positions were noted before the buffer moved, so they shift by the same
            // amount.
            const u32 start = candidates[c].start - dropped;
            const u32 next = candidates[c].next - dropped;
            if (next + 2 <= s.filled && IsMarker(s.input + next)) {
                MoveToStart(s, start);
                s.lostSync = 0;
                return;
            }
        }
    }
}

// Moves forward by reading, using the input buffer as a dump, so whatever it held is lost. The
// position advances by the full piece even if the source ends within it.
void Discard(BcfStream& s, u32 bytes) {
    while (bytes) {
        const u32 piece = bytes < s.inputSize ? bytes : s.inputSize;
        s.position += piece;
        bytes -= piece;
        for (u32 left = piece; left;) {
            const s32 got = Fetch(s, s.input, left);
            if (got == 0) {
                bytes = 0;  // the file ended
                break;
            }
            left -= u32(got);
        }
    }
    s.filled = s.consumed = 0;
}

// Completes a seek to an arbitrary byte by reading on to a place where a frame starts. With points
// at 100, 300 and 700, position 350 lies after point 1, so 350 bytes are discarded to reach 700.
// Without a seek table nothing is discarded beyond the first frame, and the marker search finds
// the next frame.
void JumpToFrame(BcfStream& s) {
    const u32 p = s.position;
    const u32 count = s.header.seekCount;
    const u32 first = count ? s.seekOffsets[0] : VORNA_HEADER_SIZE;
    if (p <= first) {
        Discard(s, first - p);
    } else if (count) {
        // The seek point i: the first with a successor beyond P, as a walk
        // from point 0 finds it. Among the rising points that is the first
        // beyond P, less one; past them (a table whose sums wrap) the walk
        // goes on from the last.
        const u32* const points = s.seekOffsets;
        const u32* const rising = points + s.seekRising;
        // The search starts at the second point, so the result is never below 0. It relies on
        // seekRising being at least 1, which open guarantees for a table that is not empty.
        u32 i = u32(std::upper_bound(points + 1, rising, p) - points) - 1;
        if (i + 1 == s.seekRising) {
            while (i + 1 < count && s.seekOffsets[i + 1] <= p) ++i;
        }
        if (i + 1 == count) {
            // Past the last point no later start is known, so the rest of the file is discarded.
            if (s.header.fileSize > p) Discard(s, s.header.fileSize - p);
        } else if (p < s.seekOffsets[i + 1]) {
            Discard(s, s.seekOffsets[i + 1] - p);
        }
    }
    s.seekPending = 0;
}

void BlockSizes(u32 rate, u32& a, u32& b) {
    a = VornAudioBlockLength(rate);
    // The share of a block that is handed out at once; the other sixteenth is held for blending.
    // For 2048 that is 1920.
    b = a * 15 / 16;
}

// Turns a time in milliseconds into a seek point, written to after, and a count of PCM frames to
// drop once decoding starts there. At 44100 Hz with one block per point, 1000 ms is sample 44100:
// (44100 - 2048) / 1920 + 1 gives point 22, and 42052 - 21 * 1920 = 1732 frames are skipped. Needs
// a version 2 header, as the others leave framesPerSeek at 0.
s32 ExactSeek(BcfStream& s, const void* in, void* after) {
    if (s.header.seekCount == 0 || s.header.framesPerSeek == 0 || in == nullptr || after == nullptr) return 0;
    u32 a = 0, b = 0;
    BlockSizes(s.header.rate, a, b);
    const u64 f = s.header.framesPerSeek;
    const u64 sample = u64(*static_cast<const u32*>(in)) * s.header.rate / 1000;
    const u64 firstBlock = a + b * (f - 1);
    u64 k = 0, skip = sample;
    if (sample >= firstBlock) {
        k = (sample - firstBlock) / (b * f) + 1;
        // A time beyond the table uses the last point, and the skip count grows to cover the
        // distance.
        if (k > s.header.seekCount - 1) k = s.header.seekCount - 1;
        skip = k == 0 ? sample : sample - firstBlock - (k - 1) * b * f;
    }
    *static_cast<u32*>(after) = s.seekOffsets[k];
    s.skip = skip > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(skip);
    return 1;
}

// Thunks with the registry's types.
void* OpenThunk(uintptr_t user, SCI_FETCH fetch, u32 total) { return SCI_stream_open(user, fetch, total); }
s32 ProcessThunk(void* s, void* out, s32 bytes) { return SCI_stream_process(static_cast<BcfStream*>(s), out, bytes); }
s32 PropertyThunk(void* s, u32 token, void* out, const void* in, void* after) {
    return SCI_stream_property(static_cast<BcfStream*>(s), token, out, in, after);
}
s32 SeekThunk(void* s, s32 position) { return SCI_stream_seek(static_cast<BcfStream*>(s), position); }
s32 CloseThunk(void* s) { return SCI_stream_close(static_cast<BcfStream*>(s)); }

template <typename F>
uintptr_t Fn(F f) {
    return reinterpret_cast<uintptr_t>(f);
}
// Negative tokens wrap to large unsigned values; PROVIDER_property casts them back to s32 before
// comparing.
constexpr uintptr_t Token(s64 v) { return uintptr_t(v); }

}  // namespace

// Accepts versions 0 to 2 and writes *out only on success. The limits checked here are what open
// builds its buffer sizes on, so loosening one affects the arithmetic there.
s32 VornAudioParseHeader(const u8* h, VornAudioHeader* out) {
    if (h[0] != 0x31 || h[1] != 0x46 || h[2] != 0x43 || h[3] != 0x42 || h[4] >= 3) return 0;
    VornAudioHeader v{};
    v.version = h[4];
    v.channels = h[5];
    v.rate = Le16(h + 6);
    v.sampleCount = Le32(h + 8);
    v.largestFrame = Le32(h + 12);
    v.fileSize = Le32(h + 16);
    const u32 word = Le32(h + 20);
    // Version 2 splits the word: 0x00040010 means 16 seek points, 4 blocks apart. Older versions
    // use all 32 bits for the count.
    v.seekCount = v.version == 2 ? (word & 0xFFFF) : word;
    v.framesPerSeek = v.version == 2 ? (word >> 16) : 0;
    if (v.rate == 0 || v.channels == 0 || v.channels > VORNA_MAX_CHANNELS || v.largestFrame > VORNA_MAX_FRAME) return 0;
    // The seek table must lie inside the file the header describes.
    if (u64(VORNA_HEADER_SIZE) + 2 * u64(v.seekCount) > v.fileSize) return 0;
    *out = v;
    return 1;
}

s32 PROVIDER_property(u32 token, void* out, const void* in, void* after) {
    if (out == nullptr || in != nullptr || after != nullptr) return 0;
    // Description and pattern are each ended by a zero; the literal's own terminator adds the
    // second zero that closes the list.
    static const char inputTypes[] = "SDS Vorn Audio Files\0*.VORNA\0";
    static const char outputTypes[] = "Raw PCM files\0*.RAW\0";
    switch (s32(token)) {
    case 0:
    case 1:
        *static_cast<const char**>(out) = inputTypes;
        return 1;
    case 2:
        *static_cast<const char**>(out) = outputTypes;
        return 1;
    case -100:
        *static_cast<const char**>(out) = "SDS Vorn Audio Decoder";
        return 1;
    case -101:
        *static_cast<u32*>(out) = 0x120;
        return 1;
    default:
        return 0;
    }
}

s32 SCI_startup() {
    s_Error = "";
    return 0;
}

s32 SCI_shutdown() { return 0; }

const char* SCI_error() {
    const char* e = s_Error;
    return e[0] ? e : nullptr;
}

// A zero up removes all registrations of this provider, otherwise both interfaces are registered.
s32 VornADec_PRB_Main(HPROVIDER provider, s32 up) {
    if (!up) {
        PRB_unregister_interface(provider, nullptr, 0, nullptr);
        return 1;
    }
    const PRB_INTERFACE_ENTRY codec[] = {
        {PRB_FUNCTION, "PROVIDER_property", Fn(&PROVIDER_property), 0},
        {PRB_ATTRIBUTE, "Name", Token(-100), 0x80000007},
        {PRB_ATTRIBUTE, "Version", Token(-101), 0x80000003},
        {PRB_ATTRIBUTE, "Input file types", 0, 0x80000007},
        {PRB_ATTRIBUTE, "Editor-supported input file types", 1, 0x80000007},
        {PRB_ATTRIBUTE, "Output file types", 2, 0x80000007},
        {PRB_ATTRIBUTE, "Profile index", 0x1001, 0x80000002},
        {PRB_ATTRIBUTE, "SPU flags", 0x40000000, 0x80000002},
        {PRB_FUNCTION, "SCI_startup", Fn(&SCI_startup), 0},
        {PRB_FUNCTION, "SCI_error", Fn(&SCI_error), 0},
        {PRB_FUNCTION, "SCI_shutdown", Fn(&SCI_shutdown), 0},
    };
    // The tokens 3 to 15 are the case values of SCI_stream_property, so the two have to change
    // together.
    const PRB_INTERFACE_ENTRY stream[] = {
        {PRB_FUNCTION, "SCI_stream_open", Fn(&OpenThunk), 0},
        {PRB_FUNCTION, "SCI_stream_process", Fn(&ProcessThunk), 0},
        {PRB_FUNCTION, "SCI_stream_property", Fn(&PropertyThunk), 0},
        {PRB_FUNCTION, "SCI_stream_seek", Fn(&SeekThunk), 0},
        {PRB_FUNCTION, "SCI_stream_close", Fn(&CloseThunk), 0},
        {PRB_ATTRIBUTE, "Input bit rate", 3, 0x80000002},
        {PRB_ATTRIBUTE, "Input sample rate", 4, 0x80000002},
        {PRB_ATTRIBUTE, "Input sample width", 5, 0x80000002},
        {PRB_ATTRIBUTE, "Input channels", 6, 0x80000002},
        {PRB_ATTRIBUTE, "Output bit rate", 7, 0x80000002},
        {PRB_ATTRIBUTE, "Output sample rate", 8, 0x80000002},
        {PRB_ATTRIBUTE, "Output sample width", 9, 0x80000002},
        {PRB_ATTRIBUTE, "Output channels", 10, 0x80000002},
        {PRB_ATTRIBUTE, "Output reservoir", 11, 0x80000002},
        {PRB_ATTRIBUTE, "Position", 12, 0x80000002},
        {PRB_ATTRIBUTE, "Percent done", 13, 0x80000005},
        {PRB_ATTRIBUTE, "Stream seek position", 14, 2},
        {PRB_ATTRIBUTE, "Exact Seek", 15, 0x80000001},
        {PRB_ATTRIBUTE, "SPU flags", 0x40000000, 0x80000002},
    };
    // The tables are registered in slices: 4 + 4 + 3 codec entries and 3 + 4 + 4 + 4 + 4 stream
    // entries. A new entry means adjusting the counts and offsets, or it is left out or read past
    // the end.
    PRB_register_interface(provider, "SCI codec", 4, codec);
    PRB_register_interface(provider, "SCI codec", 4, codec + 4);
    PRB_register_interface(provider, "SCI codec", 3, codec + 8);
    PRB_register_interface(provider, "SCI stream", 3, stream);
    PRB_register_interface(provider, "SCI stream", 4, stream + 3);
    PRB_register_interface(provider, "SCI stream", 4, stream + 7);
    PRB_register_interface(provider, "SCI stream", 4, stream + 11);
    PRB_register_interface(provider, "SCI stream", 4, stream + 15);
    return 1;
}

// Returns null on a bad header, a short source or lack of memory; only the last sets the error
// text. A total of 0 means the length is unknown.
BcfStream* SCI_stream_open(uintptr_t user, SCI_FETCH fetch, u32 total) {
    if (fetch == nullptr) return nullptr;
    u8 headerBytes[VORNA_HEADER_SIZE];
    if (FetchAll(user, fetch, headerBytes, VORNA_HEADER_SIZE, 0) < s32(VORNA_HEADER_SIZE)) return nullptr;
    VornAudioHeader header{};
    if (!VornAudioParseHeader(headerBytes, &header)) return nullptr;
    // The seek table must lie inside the stream as it is, not only inside the
    // size its header claims; a caller that knows the length says so.
    if (total != 0 && u64(VORNA_HEADER_SIZE) + 2 * u64(header.seekCount) > total) return nullptr;
    // Without the length, the table is read through once before anything is
    // sized by its count: what is kept grows only with what the source holds.
    if (total == 0) {
        for (u32 i = 0; i < header.seekCount;) {
            u8 sizes[256];
            const u32 count = header.seekCount - i < 128 ? header.seekCount - i : 128;
            if (FetchAll(user, fetch, sizes, 2 * count, -1) < s32(2 * count)) return nullptr;
            i += count;
        }
    }

    const u32 n = VornAudioBlockLength(header.rate);
    const u32 decoderCount = (header.channels + 1) / 2;
    BcfDecoderSlot slots[4]{};
    u64 decoderBytes = 0;
    for (u32 i = 0; i < decoderCount; ++i) {
        // Channels are paired and an odd last one gets a mono decoder: 5 channels become 2, 2 and
        // 1. The four slots cover up to 8 channels.
        slots[i].channels = (i + 1 == decoderCount && (header.channels & 1)) ? 1 : 2;
        slots[i].memorySize = VornAudioDecompressMemoryLE(header.rate, slots[i].channels);
        decoderBytes += Align64(slots[i].memorySize);
    }
    // Room for two of the largest frames, so a whole one fits behind a partly used one.
    const u32 inputSize = 2 * (header.largestFrame + 4);
    const u32 outputCapacity = header.channels * (2 * n + 1024) + 160;
    const u64 recordBytes = Align64(sizeof(BcfStream) + u64(header.seekCount) * 4);
    // Order in the block: record and seek table, input, decoders, output, scratch. The pointers
    // set further down follow the same order and roundings, so a change here must be made there
    // too. The sum is 64-bit so that a large seek table cannot wrap it before the limit is tested.
    const u64 bytes = recordBytes + Align64(inputSize) + decoderBytes + Align64(outputCapacity) + VORNA_SCRATCH_BYTES;
    u8* block = bytes < 0x7FFFFFFF ? static_cast<u8*>(SDR_mem_alloc_lock(u32(bytes))) : nullptr;
    if (block == nullptr) {
        s_Error = "Out of memory";
        return nullptr;
    }
    // Only the record is cleared, which also starts the stream without lost sync, pending seek or
    // skip.
    std::memset(block, 0, sizeof(BcfStream));
    auto* s = reinterpret_cast<BcfStream*>(block);
    s->seekOffsets = reinterpret_cast<u32*>(block + sizeof(BcfStream));
    // The seek table, 128 entries a fetch, straight into the stream's block
    // (from the runtime's memory, which refuses what it cannot hold): no
    // second copy of it is grown elsewhere.
    u64 offset = VORNA_HEADER_SIZE + 2 * u64(header.seekCount);
    for (u32 i = 0; i < header.seekCount;) {
        u8 sizes[256];
        const u32 count = header.seekCount - i < 128 ? header.seekCount - i : 128;
        if (FetchAll(user, fetch, sizes, 2 * count, i == 0 ? s32(VORNA_HEADER_SIZE) : -1) < s32(2 * count)) {
            SDR_mem_free_lock(block);
            return nullptr;
        }
        for (u32 k = 0; k < count; ++k, ++i) {
            // The table stores distances and this makes them absolute: sizes 500 and 700 after a
            // first frame at 1000 give 1000, 1500 and 2200. While the 64-bit sum fits 32 bits the
            // points never fall; seekRising counts that part for the binary search in JumpToFrame.
            s->seekOffsets[i] = u32(offset);
            if (offset <= 0xFFFFFFFFu) s->seekRising = i + 1;
            offset += Le16(sizes + 2 * k);
        }
    }
    u64 at = recordBytes;
    s->input = block + at;
    s->inputSize = inputSize;
    at += Align64(inputSize);
    u8* decoderMemory = block + at;
    at += decoderBytes;
    s->output = block + at;
    s->outputCapacity = outputCapacity;
    at += Align64(outputCapacity);
    s->scratch = reinterpret_cast<float*>(block + at);
    s->user = user;
    s->fetch = fetch;
    s->header = header;
    s->largestFramePlus4 = header.largestFrame + 4;
    // This is where the table reads have left the source, so fetching with -1 continues at the
    // first frame.
    s->position = VORNA_HEADER_SIZE + 2 * header.seekCount;
    s->durationMs = u32(u64(header.sampleCount) * 1000 / header.rate);
    s->decoderCount = decoderCount;
    const u32 flags = header.channels > 2 ? (VORNA_FLAG_TRANSFORM | VORNA_FLAG_SEPARATE_RUNS) : VORNA_FLAG_TRANSFORM;
    for (u32 i = 0; i < decoderCount; ++i) {
        s->decoders[i] = slots[i];
        s->decoders[i].decoder = VornAudioDecompressOpenLE(decoderMemory, header.rate, slots[i].channels, flags);
        decoderMemory += Align64(slots[i].memorySize);
    }
    return s;
}

// Returns the bytes delivered, which is less than asked when the source ends or sync is lost.
// Decoded bytes that do not fit stay for the next call.
s32 SCI_stream_process(BcfStream* s, void* out, s32 bytes) {
    if (s == nullptr || out == nullptr || bytes <= 0) return 0;
    if (s->lostSync) {
        Resynchronise(*s);
    } else if (s->seekPending) {
        JumpToFrame(*s);
    }
    u8* dest = static_cast<u8*>(out);
    u32 delivered = 0;
    const u32 wanted = u32(bytes);
    while (delivered < wanted) {
        const u32 left = s->decodedBytes - s->handedOut;
        if (left) {
            const u32 take = left < wanted - delivered ? left : wanted - delivered;
            std::memcpy(dest + delivered, s->output + s->handedOut, take);
            s->handedOut += take;
            delivered += take;
            // Leaving here keeps the rest of the decoded frame; the reset below would throw it
            // away.
            if (delivered == wanted) break;
        }
        s->decodedBytes = s->handedOut = 0;
        if (!FillInput(*s)) break;
        const u32 frame = RecogniseFrame(*s);
        if (frame == 0) break;
        DecodeFrame(*s, frame);
        // A frame that a seek skips entirely also delivers nothing, but leaves the flag clear, so
        // the loop goes on to the next one.
        if (s->lostSync) break;
    }
    return s32(delivered);
}

s32 SCI_stream_property(BcfStream* s, u32 token, void* out, const void* in, void* after) {
    if (s == nullptr) return 0;
    const VornAudioHeader& h = s->header;
    if (token == 14) {
        if (in == nullptr) return 0;
        // Only notes the target; the next process call that finds sync intact moves to a frame
        // start.
        s->position = *static_cast<const u32*>(in);
        s->seekPending = 1;
        return 1;
    }
    if (token == 15) return ExactSeek(*s, in, after);
    if (out == nullptr || in != nullptr || after != nullptr) return 0;
    u32 value = 0;
    switch (token) {
    case 3:
        value = s->durationMs ? h.fileSize * 1000u / s->durationMs : 0;
        break;
    case 4:
    case 8:
        value = h.rate;
        break;
    case 5:
    case 9:
        value = 16;
        break;
    case 6:
    case 10:
        value = h.channels;
        break;
    case 7:
        value = h.channels * h.rate * 16;
        break;
    case 11:
        // Counts PCM bytes while some are left to hand out, otherwise compressed bytes waiting in
        // the input.
        value = s->decodedBytes > s->handedOut ? s->decodedBytes - s->handedOut : Unconsumed(*s);
        break;
    case 12:
        value = s->position;
        break;
    case 13:
        *static_cast<float*>(out) =
            (s->position && h.fileSize) ? float(100.0 * double(s->position) / double(h.fileSize)) : 0.0f;
        return 1;
    default:
        return 0;
    }
    *static_cast<u32*>(out) = value;
    return 1;
}

// Resets buffers without touching the source. The compressed input is dropped in each case; -2
// stops there and keeps decoded PCM, -1 drops that too but keeps the position, and other values
// also set the position.
s32 SCI_stream_seek(BcfStream* s, s32 position) {
    if (s == nullptr) return 0;
    s->filled = s->consumed = 0;
    if (position == -2) return 0;
    s->decodedBytes = s->handedOut = 0;
    if (position != -1) s->position = u32(position);
    return 0;
}

s32 SCI_stream_close(BcfStream* s) {
    // Buffers, seek table and decoders all lie in this one block, so nothing else needs freeing.
    SDR_mem_free_lock(s);
    return 0;
}

// Reorders runs per channel into frames: a0 a1 b0 b1 c0 c1 becomes a0 b0 c0 a1 b1 c1. The temp
// area must hold frames * channels samples and must not overlap the buffer, which is overwritten
// while the copy is read.
void interleave16chunk(s16* buffer, u32 frames, u32 channels, s16* temp) {
    std::memcpy(temp, buffer, size_t(frames) * channels * sizeof(s16));
    for (u32 c = 0; c < channels; ++c) {
        const s16* run = temp + size_t(c) * frames;
        for (u32 i = 0; i < frames; ++i) buffer[size_t(i) * channels + c] = run[i];
    }
}
