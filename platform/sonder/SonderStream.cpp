#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderLock.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderStartup.h"
#include "platform/sonder/SonderStreamDecode.h"
#include "platform/sonder/SonderText.h"

namespace {

// Enough frames for any decoder call to make progress.
constexpr u32 MinimumWindowFrames = 64;
constexpr u32 MaximumWindowBytes = 64u << 20;

u32 Property(const SDR_STREAM& s, u32 token, u32 fallback) {
    u32 value = 0;
    return s.functions.property(s.decoder, token, &value, nullptr, nullptr) && value ? value : fallback;
}

// Reads for the provider from the stream's file. A short read that is not at
// the file's end is a drive error: it is recorded, and the stream ends.
s32 StreamFetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
    auto* s = reinterpret_cast<SDR_STREAM*>(user);
    if (offset != -1 && SDS_seek(s->file, offset, 0) == -1) return 0;
    const s32 got = SDS_read(s->file, buffer, bytes);
    if (got < bytes) {
        const s32 at = SDS_seek(s->file, 0, 1);
        if (at < 0 || u32(at) < SDS_length(s->file)) s->error = 1;
    }
    return got;
}

void* OpenDecoder(SDR_STREAM& s) {
    if (SDS_seek(s.file, 0, 0) != 0) return nullptr;
    return s.functions.open(reinterpret_cast<uintptr_t>(&s), StreamFetch, SDS_length(s.file));
}

// Decoding starts again from the top of the file.
bool Restart(SDR_STREAM& s) {
    s.functions.close(s.decoder);
    s.decoder = OpenDecoder(s);
    s.windowStart = 0;
    s.windowFrames = 0;
    s.drained = s.decoder == nullptr;
    s.reopen = false;
    if (s.decoder == nullptr) s.error = 1;
    return s.decoder != nullptr;
}

// Keeps the window from frame keep on and decodes into the room behind it.
void Refill(SDR_STREAM& s, u64 keep) {
    const u32 drop = u32(std::min<u64>(keep - s.windowStart, s.windowFrames));
    if (drop) {
        std::memmove(s.window.data(), s.window.data() + size_t(drop) * s.channels,
                     size_t(s.windowFrames - drop) * s.channels * 2);
        s.windowFrames -= drop;
        s.windowStart += drop;
    }
    if (s.windowFrames == 0) s.windowStart = keep;
    const u32 room = s.capacityFrames - s.windowFrames;
    if (room == 0) return;
    const u32 frameBytes = s.channels * 2;
    const s32 got = SCI_stream_pull(s.functions, s.decoder, s.window.data() + size_t(s.windowFrames) * s.channels,
                                    s32(room * frameBytes));
    if (s.error) {
        s.drained = true;
        return;
    }
    const u32 frames = got > 0 ? std::min(u32(got) / frameBytes, room) : 0;
    // A decoder that gives no whole frame at its end has nothing more (and cannot stall the mixer).
    if (frames == 0) {
        s.drained = true;
        return;
    }
    s.windowFrames += frames;
}

s32 MemoryFetch(uintptr_t user, void* buffer, s32 bytes, s32 offset) {
    auto* m = reinterpret_cast<std::pair<const u8*, std::pair<u32, u32>>*>(user);
    const u32 size = m->second.first;
    u32& at = m->second.second;
    if (offset != -1) {
        if (offset < 0 || u32(offset) > size) return 0;
        at = u32(offset);
    }
    const u32 take = std::min(u32(std::max(bytes, 0)), size - at);
    std::memcpy(buffer, m->first + at, take);
    at += take;
    return s32(take);
}

}  // namespace

bool SDR_stream_need(SDR_STREAM& s, u64 at) {
    if (s.error) return false;
    if (s.reopen || at < s.windowStart) {
        if (!Restart(s)) return false;
    }
    while (!SDR_stream_has(s, at)) {
        if (s.drained) return false;
        // Frames before at are not needed; skipped ones are decoded and dropped.
        Refill(s, std::min(at, s.windowStart + s.windowFrames));
        if (s.error) return false;
    }
    if (!SDR_stream_has(s, at + 1) && !s.drained) {
        Refill(s, at);
        if (s.error) return false;
    }
    return true;
}

namespace {

// Decoded PCM gathered in pieces of the runtime's memory, so that growing
// never holds two copies; joined into one block at the end.
class PcmPieces {
public:
    static constexpr u32 Piece = 64 * 1024;
    PcmPieces() = default;
    PcmPieces(const PcmPieces&) = delete;
    PcmPieces& operator=(const PcmPieces&) = delete;
    ~PcmPieces() {
        for (u8* piece : m_pieces) SDR_mem_free_lock(piece);
    }
    // Room for the next pull: the rest of the last piece, or a new one (null
    // when the runtime's memory cannot give it).
    u8* Room(u32& room) {
        if (m_pieces.empty() || m_used == Piece) {
            u8* piece = static_cast<u8*>(SDR_mem_alloc_lock(Piece));
            if (piece == nullptr) return nullptr;
            m_pieces.push_back(piece);
            m_used = 0;
        }
        room = Piece - m_used;
        return m_pieces.back() + m_used;
    }
    void Used(u32 bytes) {
        m_used += bytes;
        m_total += bytes;
    }
    u64 Total() const { return m_total; }
    // The first bytes gathered, in one new block (null when it cannot be had).
    u8* Join(u32 bytes) const {
        u8* out = static_cast<u8*>(SDR_mem_alloc_lock(bytes));
        if (out == nullptr) return nullptr;
        for (u32 at = 0, i = 0; at < bytes; at += Piece, ++i) std::memcpy(out + at, m_pieces[i], std::min(Piece, bytes - at));
        return out;
    }

private:
    std::vector<u8*> m_pieces;
    u32 m_used = 0;
    u64 m_total = 0;
};

}  // namespace

bool SDR_decode_image(const char* typeName, const void* data, u32 bytes, u8*& pcm, u32& pcmBytes, u32& rate,
                      u32& channels) {
    pcm = nullptr;
    pcmBytes = 0;
    SCI_STREAM_FUNCTIONS f{};
    if (!PRB_find_stream_provider(typeName, &f)) return false;
    std::pair<const u8*, std::pair<u32, u32>> source{static_cast<const u8*>(data), {bytes, 0}};
    void* decoder = f.open(reinterpret_cast<uintptr_t>(&source), MemoryFetch, bytes);
    if (decoder == nullptr) return false;
    rate = 0;
    channels = 0;
    f.property(decoder, 4, &rate, nullptr, nullptr);
    f.property(decoder, 6, &channels, nullptr, nullptr);
    if (rate == 0 || channels == 0 || channels > 8) {
        f.close(decoder);
        return false;
    }
    PcmPieces pieces;
    bool fits = true;
    for (;;) {
        u32 room = 0;
        u8* at = pieces.Room(room);
        // Past what the runtime's memory gives, or past 2 GB: refused.
        if (at == nullptr || pieces.Total() > 0x7FFFFFFF) {
            fits = false;
            break;
        }
        const s32 got = SCI_stream_pull(f, decoder, at, s32(room));
        if (got <= 0) break;
        pieces.Used(std::min(u32(got), room));
    }
    f.close(decoder);
    if (!fits) return false;
    const u32 total = u32(pieces.Total() - pieces.Total() % (u64(channels) * 2));
    if (total == 0) return true;
    pcm = pieces.Join(total);
    if (pcm == nullptr) return false;
    pcmBytes = total;
    return true;
}

HSTREAM SDR_open_stream(HDIGDRIVER d, const char* fileName, s32 bufferBytes) {
    const SonderLock lock;
    SCI_STREAM_FUNCTIONS f{};
    if (fileName == nullptr || !PRB_find_stream_provider(fileName, &f)) {
        SDR_set_error("No decoder for the stream's file type");
        return nullptr;
    }
    auto* stream = new SDR_STREAM{};
    if (!SDS_open(fileName, &stream->file)) {
        delete stream;
        SDR_set_error("Stream file could not be opened");
        return nullptr;
    }
    stream->functions = f;
    stream->decoder = OpenDecoder(*stream);
    if (stream->decoder == nullptr) {
        SDS_close(stream->file);
        delete stream;
        SDR_set_error("Stream could not be decoded");
        return nullptr;
    }
    stream->rate = Property(*stream, 4, 32028);
    stream->channels = std::clamp(Property(*stream, 6, 2), 1u, 8u);
    if (bufferBytes <= 0) bufferBytes = SDR_get_preference(SDR_STREAM_BUFFER_PREFERENCE);
    const u32 bytes = std::clamp<u32>(u32(std::max(bufferBytes, 0)), MinimumWindowFrames * 16, MaximumWindowBytes);
    stream->capacityFrames = bytes / (stream->channels * 2);
    stream->window.resize(bytes / 2);
    stream->sample = SDR_allocate_sample_handle(d);
    stream->sample->stream = stream;
    stream->sample->pcmChannels = stream->channels;
    stream->sample->pcmRate = stream->rate;
    return stream;
}

void SDR_close_stream(HSTREAM stream) {
    const SonderLock lock;
    if (stream == nullptr) return;
    stream->functions.close(stream->decoder);
    SDS_close(stream->file);
    SDR_release_sample_handle(stream->sample);
    delete stream;
}

HSAMPLE SDR_stream_sample_handle(HSTREAM stream) {
    const SonderLock lock;
    return stream ? stream->sample : nullptr;
}

void SDR_set_stream_loop_block(HSTREAM stream, s32 start, s32 end) {
    const SonderLock lock;
    stream->loopStart = start;
    stream->loopEnd = end;
}

void SDR_set_stream_loop_count(HSTREAM stream, s32 count) {
    const SonderLock lock;
    stream->loopCount = count;
}

namespace {

u64 MsToFrame(const SDR_STREAM& s, s32 ms) { return u64(u32(std::max(ms, 0))) * s.rate / 1000; }

}  // namespace

void SDR_set_stream_position(HSTREAM stream, s32 ms) {
    const SonderLock lock;
    stream->position = ms;
    // A started stream moves at once; its next read decodes from there.
    stream->sample->phase = MsToFrame(*stream, ms) << 32;
}

s32 SDR_stream_position(HSTREAM stream) {
    const SonderLock lock;
    return s32(std::min<u64>((stream->sample->phase >> 32) * 1000 / stream->rate, 0x7FFFFFFF));
}

s32 SDR_stream_status(HSTREAM stream) {
    const SonderLock lock;
    return stream ? stream->sample->status : 2;
}

s32 SDR_stream_error(HSTREAM stream) {
    const SonderLock lock;
    return stream ? stream->error : 0;
}

void SDR_start_stream(HSTREAM stream) {
    const SonderLock lock;
    if (stream == nullptr || stream->error) return;
    HSAMPLE s = stream->sample;
    s->phase = MsToFrame(*stream, stream->position) << 32;
    s->delayFrames = u32(u64(u32(std::max(s->delay, 0))) * 32028 / 1000);
    s->loopsDone = 0;
    // A stream that already played from further on decodes again from the top.
    if (stream->windowStart > (s->phase >> 32) || stream->drained) stream->reopen = true;
    s->status = 4;
}

void SDR_pause_stream(HSTREAM stream, s32 onOff) {
    const SonderLock lock;
    if (stream == nullptr) return;
    if (onOff && stream->sample->status == 4) stream->sample->status = 8;
    if (!onOff && stream->sample->status == 8) stream->sample->status = 4;
}
