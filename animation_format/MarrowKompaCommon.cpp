/*
 * Reads, checks and writes the chunk headers that precede a compressed stream, and holds the match
 * copying, model halving and length counting that decoders and encoders can share. A kompa_format
 * supplies the name for log lines and the limits and packing that differ between formats. On the
 * decode side, a section's headers must all pass before decoding starts, and CopyKompaMatch then
 * checks each match against the output. On the encode side, each chunk is parsed into tokens,
 * handed to the caller's encoder, which fills in the header, and that header is packed last.
 */
#include "animation_format/MarrowKompaCommon.h"

#include <algorithm>
#include <cstring>

#include "platform/marrow/MarrowLog.h"

namespace marrow {

#define KompaError(...) MarrowLogError(CompressorLogMessage, __VA_ARGS__)

// Reversed means most significant byte first. Assembling the word from single bytes gives the same
// result on any host and needs no alignment.
u32 ReadKompaWord(const u8* At, bool Reversed) {
    return Reversed ? u32(At[0]) << 24 | u32(At[1]) << 16 | u32(At[2]) << 8 | At[3]
                    : u32(At[3]) << 24 | u32(At[2]) << 16 | u32(At[1]) << 8 | At[0];
}

void WriteKompaWord(u8* At, u32 Value, bool Reversed) {
    for (u32 i = 0; i < 4; ++i) {
        At[i] = u8(Reversed ? Value >> (24 - 8 * i) : Value >> (8 * i));
    }
}

// Header is filled in even when the result is false, so callers must go by the return value.
bool ReadKompaHeader(const kompa_format& Format, const u8* At, bool Reversed, kompa_chunk_header* Header) {
    u32 w0 = ReadKompaWord(At, Reversed);
    u32 w1 = ReadKompaWord(At + 4, Reversed);
    u32 w2 = ReadKompaWord(At + 8, Reversed);
    // The low 9 bits are the literal range and the upper 23 the offset limit: 0x00020100 gives 256
    // for both.
    Header->LiteralRange = w0 & 0x1FF;
    Header->OffsetLimit = w0 >> 9;
    Header->LiteralCount = w1 & 0x1FF;
    // The stored field is the count less the format's bias; with a bias of 1, a stored 0 means 1.
    Header->HighOffsetCount = (w1 >> Format.HighOffsetShift) + Format.HighOffsetBias;
    for (u32 g = 0; g < 4; ++g) {
        Header->LengthCounts[g] = (w2 >> (24 - 8 * g)) & 0xFF;
    }
    bool valid = Header->LiteralCount <= KompaMaximumLiteralCount &&
                 Header->HighOffsetCount <= Format.MaximumHighOffsetCount &&
                 Header->OffsetLimit <= KompaMaximumOffsetLimit;
    for (u32 g = 0; g < 4; ++g) {
        valid = valid && Header->LengthCounts[g] <= KompaMaximumLengthCount;
    }
    if (!valid) {
        KompaError("%s: chunk header (0x%08x 0x%08x 0x%08x) is outside the format", Format.Name, w0, w1, w2);
    }
    return valid;
}

// Exact inverse of ReadKompaHeader, but without its limit checks: a field too wide for its slot
// would spill into its neighbour, and HighOffsetCount must not be below the format's bias.
void WriteKompaHeader(const kompa_format& Format, u8* At, const kompa_chunk_header& Header, bool Reversed) {
    WriteKompaWord(At, Header.LiteralRange | Header.OffsetLimit << 9, Reversed);
    WriteKompaWord(At + 4,
                   Header.LiteralCount | (Header.HighOffsetCount - Format.HighOffsetBias) << Format.HighOffsetShift,
                   Reversed);
    WriteKompaWord(At + 8,
                   Header.LengthCounts[0] << 24 | Header.LengthCounts[1] << 16 | Header.LengthCounts[2] << 8 |
                       Header.LengthCounts[3],
                   Reversed);
}

// Length models share limits in groups of 16, the last group taking everything from 48 up: model
// 20 uses entry 1, model 64 uses entry 3.
u32 KompaLengthLimit(const kompa_chunk_header& Header, u32 Model) {
    return Header.LengthCounts[std::min<u32>(Model / 16, 3)];
}

// Equal neighbouring stops are accepted and describe an empty chunk. Starting from 0 also rejects
// a negative first stop.
bool KompaStopsInOrder(const s32* Ends, u32 ChunkCount, s32 Size) {
    s32 previous = 0;
    for (u32 c = 0; c < ChunkCount; ++c) {
        if (Ends[c] < previous || Ends[c] > Size) {
            return false;
        }
        previous = Ends[c];
    }
    return true;
}

bool ReadKompaSection(const kompa_format& Format, bool Reversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      u32 ChunkCount, const s32* Ends, s32 DecompressedBytesSize, void* DecompressedBytes,
                      kompa_chunk_header* Headers) {
    const u32 headerBytes = ChunkCount * KompaHeaderBytes;
    // The header size is cast to signed so that a negative stored size fails here instead of
    // comparing as a huge unsigned one. A null output is accepted only when zero bytes are wanted.
    if (CompressedBytesSize < s32(headerBytes) || !CompressedBytes || DecompressedBytesSize < 0 ||
        (DecompressedBytesSize > 0 && !DecompressedBytes)) {
        KompaError("%s: %d stored bytes cannot hold %u chunk headers", Format.Name, CompressedBytesSize, ChunkCount);
        return false;
    }
    if (!KompaStopsInOrder(Ends, ChunkCount, DecompressedBytesSize)) {
        KompaError("%s: region stops (%d, %d, %d) are out of order", Format.Name, Ends[0],
                   Ends[ChunkCount > 1 ? 1 : 0], DecompressedBytesSize);
        return false;
    }
    const u8* stored = static_cast<const u8*>(CompressedBytes);
    for (u32 c = 0; c < ChunkCount; ++c) {
        if (!ReadKompaHeader(Format, stored + c * KompaHeaderBytes, Reversed, &Headers[c])) {
            return false;
        }
    }
    return true;
}

// Position must not exceed End, since the room left is computed unsigned. Both checks run before
// any byte is written, so a rejected match leaves the output untouched.
bool CopyKompaMatch(const kompa_format& Format, u8* Out, u32 Position, u32 End, u64 Distance, u32 Length) {
    if (Distance > Position) {
        KompaError("%s: match distance %llu at byte %u reaches before the block", Format.Name,
                   static_cast<unsigned long long>(Distance), Position);
        return false;
    }
    // Comparing with the room left avoids Position + Length, which could wrap in 32 bits and let
    // an overlong match through.
    if (Length > End - Position) {
        KompaError("%s: match of %u bytes at byte %u runs past the chunk's end (%u)", Format.Name, Length, Position,
                   End);
        return false;
    }
    u8* to = Out + Position;
    const u8* from = to - Distance;
    // memcpy needs separate ranges, which holds only when the distance covers the whole length.
    // Distance 1 with length 5 must instead go forward byte by byte, repeating the previous byte
    // five times.
    if (Distance >= Length) {
        std::memcpy(to, from, Length);
    } else {
        // Overlapping: each byte may be one this match just wrote.
        for (u32 i = 0; i < Length; ++i) {
            to[i] = from[i];
        }
    }
    return true;
}

void LogKompaStreamEnded(const kompa_format& Format, u32 Position, u32 End) {
    KompaError("%s: the stream ends before byte %u of %u", Format.Name, Position, End);
}

void LogKompaStreamDamaged(const kompa_format& Format, u32 Position, u32 End) {
    KompaError("%s: the stream is damaged at byte %u of %u", Format.Name, Position, End);
}

void LogKompaAllocationFailed(const kompa_format& Format, std::size_t Size) {
    KompaError("%sDecompress unable to alloc %d bytes", Format.Name, s32(Size));
}

// Ends holds each chunk's end offset, so a chunk starts where the one before it stopped. On false,
// Headers may already hold some finished entries and must not be used.
bool EncodeKompaChunks(const kompa_format& Format, bool Reversed, const u8* Bytes, s32 Size, u32 ChunkCount,
                       const s32* Ends, u32 WindowLimit, const kompa_chunk_encoder& EncodeChunk,
                       std::vector<u8>* Headers) {
    if (Size < 0 || (Size > 0 && !Bytes) || !KompaStopsInOrder(Ends, ChunkCount, Size)) {
        return false;
    }
    Headers->assign(ChunkCount * KompaHeaderBytes, 0);
    std::vector<kompa_token> tokens;
    u32 start = 0;
    for (u32 c = 0; c < ChunkCount; ++c) {
        const u32 end = u32(Ends[c]);
        // The window is capped at the chunk's own length, so a short chunk is never parsed with a
        // larger one.
        ParseKompaChunk(Bytes, start, end, std::min(WindowLimit, end - start), &tokens);
        kompa_chunk_header header{};
        if (!EncodeChunk(tokens, start, &header)) {
            return false;
        }
        WriteKompaHeader(Format, Headers->data() + c * KompaHeaderBytes, header, Reversed);
        start = end;
    }
    return true;
}

// Slot 0 is halved on its own; symbols occupy slots 1 to Unique. Returns the slot with the largest
// halved count, the earliest on a tie, or 0 if no symbol survives. Slots can be reordered, so
// indices held from before the call are stale.
u32 HalveKompaCounts(u16* Counts, u16* Symbols, u32& Unique) {
    Counts[0] = u16(Counts[0] / 2);
    u32 best = 0;
    u32 mostFrequent = 0;
    for (u32 i = 1; i <= Unique; ++i) {
        bool ended = false;
        // A count below 2 would halve to zero, so the last entry replaces it, and the loop tests
        // again because that entry may be just as small. Counts 1, 6, 1 in slots 1 to 3: slot 1
        // takes the 1, then the 6, leaving one symbol with count 3.
        while (Counts[i] < 2) {
            if (i >= Unique) {
                Counts[i] = 0;
                --Unique;
                ended = true;
                break;
            }
            Counts[i] = Counts[Unique];
            Symbols[i] = Symbols[Unique];
            Counts[Unique] = 0;
            --Unique;
        }
        if (ended) {
            break;
        }
        Counts[i] = u16(Counts[i] / 2);
        if (Counts[i] > best) {
            best = Counts[i];
            mostFrequent = i;
        }
    }
    return mostFrequent;
}

kompa_length_census::kompa_length_census()
    : Seen(KompaLengthModelCount, std::vector<bool>(KompaLengthAlphabet)) {}

// Raises the group's limit to the most distinct symbols seen under any one of its models: 3 under
// model 17 and 5 under model 20 give 5 for group 1. The grouping must match KompaLengthLimit, or
// the header would describe the wrong models.
void kompa_length_census::Note(u32 Previous, u32 Symbol, kompa_chunk_header* Header) {
    if (Seen[Previous][Symbol]) {
        return;
    }
    Seen[Previous][Symbol] = true;
    u32 group = std::min<u32>(Previous / 16, 3);
    u32 distinct = u32(std::count(Seen[Previous].begin(), Seen[Previous].end(), true));
    Header->LengthCounts[group] = std::max(Header->LengthCounts[group], distinct);
}

}  // namespace marrow
