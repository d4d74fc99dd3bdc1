#pragma once
// What Kompa0 and Kompa1 share: the 12-byte chunk header (they differ only in
// how the second word keeps the high offset count), the section's region
// stops, the match copy of the LZ decoders and the encoders' bookkeeping.
#include <cstddef>
#include <functional>
#include <vector>

#include "animation_format/MarrowKompaParser.h"
#include "platform/os/OSTypes.h"

namespace marrow {

constexpr u32 KompaHeaderBytes = 12;
constexpr u32 KompaLengthModelCount = 65;
constexpr u32 KompaLengthAlphabet = 65;
constexpr u32 KompaMaximumLiteralCount = 256;
constexpr u32 KompaMaximumLengthCount = 65;
constexpr u32 KompaMaximumOffsetLimit = 0x3FFFF;
// A model's answer that a value is new: its slot is the model's Unique.
constexpr u32 KompaEscape = 0xFFFFFFFFu;

// How one of the two formats differs in the shared parts.
struct kompa_format {
    const char* Name;             // "Kompa0" or "Kompa1": the start of every log line
    u32 HighOffsetShift;          // where the second header word keeps the high offset count
    u32 HighOffsetBias;           // the stored count is HighOffsetCount - HighOffsetBias
    u32 MaximumHighOffsetCount;
};

struct kompa_chunk_header {
    u32 LiteralRange;
    u32 OffsetLimit;
    u32 LiteralCount;
    u32 HighOffsetCount;
    u32 LengthCounts[4];  // group 3 also limits model 64
};

u32 ReadKompaWord(const u8* At, bool Reversed);
void WriteKompaWord(u8* At, u32 Value, bool Reversed);

// False, with a log line, for a header outside the format.
bool ReadKompaHeader(const kompa_format& Format, const u8* At, bool Reversed, kompa_chunk_header* Header);
void WriteKompaHeader(const kompa_format& Format, u8* At, const kompa_chunk_header& Header, bool Reversed);

// The slot limit of length model Model (the model is the previous length symbol).
u32 KompaLengthLimit(const kompa_chunk_header& Header, u32 Model);

// True when every stop lies in [previous stop, Size].
bool KompaStopsInOrder(const s32* Ends, u32 ChunkCount, s32 Size);

// Checks a section decode's arguments and reads its ChunkCount (1-3) headers;
// false, with a log line, for anything outside the format.
bool ReadKompaSection(const kompa_format& Format, bool Reversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      u32 ChunkCount, const s32* Ends, s32 DecompressedBytesSize, void* DecompressedBytes,
                      kompa_chunk_header* Headers);

// Copies a match of Length bytes Distance back to Out[Position]; false, with a
// log line, when it reaches before the block or past End.
bool CopyKompaMatch(const kompa_format& Format, u8* Out, u32 Position, u32 End, u64 Distance, u32 Length);

// Logs why a chunk decode stopped at Position.
void LogKompaStreamEnded(const kompa_format& Format, u32 Position, u32 End);
void LogKompaStreamDamaged(const kompa_format& Format, u32 Position, u32 End);
void LogKompaAllocationFailed(const kompa_format& Format, std::size_t Size);

// The encoders' pass over a section: parses each chunk (no match reaches
// more than WindowLimit back), lets EncodeChunk choose the chunk's header and
// code its tokens, and stores the headers in Headers. False for arguments
// outside the format or when EncodeChunk fails.
using kompa_chunk_encoder =
    std::function<bool(const std::vector<kompa_token>& Tokens, u32 Start, kompa_chunk_header* Header)>;
bool EncodeKompaChunks(const kompa_format& Format, bool Reversed, const u8* Bytes, s32 Size, u32 ChunkCount,
                       const s32* Ends, u32 WindowLimit, const kompa_chunk_encoder& EncodeChunk,
                       std::vector<u8>* Headers);

// Halves the counts of slot 0 and slots 1..Unique; a slot left below 2 takes
// the last slot's place (Unique shrinks). Returns the most frequent slot after
// halving, 0 when none is left.
u32 HalveKompaCounts(u16* Counts, u16* Symbols, u32& Unique);

// Rescale moves and drops slots: the encoder's value -> slot map follows.
template <class Model, class RescaleFunction>
void RescaleKeepingSlotMap(Model& M, std::vector<u32>& SlotOf, RescaleFunction Rescale) {
    for (u32 s = 1; s <= M.Unique; ++s) {
        SlotOf[M.Symbols[s]] = 0;
    }
    Rescale(M);
    for (u32 s = 1; s <= M.Unique; ++s) {
        SlotOf[M.Symbols[s]] = s;
    }
}

// The encoders' count of the distinct length symbols each length model sees,
// kept as the largest per group of the header.
class kompa_length_census {
public:
    kompa_length_census();
    void Note(u32 Previous, u32 Symbol, kompa_chunk_header* Header);

private:
    std::vector<std::vector<bool>> Seen;
};

}  // namespace marrow
