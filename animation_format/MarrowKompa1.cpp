/*
 * Compresses and expands byte blocks as literals and back references, using a bytewise range coder
 * and frequency tables that are rebuilt at intervals. A symbol first passes Refresh, which may
 * rescale the counts and rebuild the table; it is then located in the table, while values newer
 * than the table travel through the escape. Decoding opens fresh models for a chunk on top of one
 * continuous reader. Encoding repeats the decoder's model steps and range splits, so a change to
 * one side must be made in the other.
 */
#include "animation_format/MarrowKompa1.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "animation_format/MarrowKompaCommon.h"
#include "animation_format/MarrowKompaParser.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

constexpr u32 HeaderBytes = KompaHeaderBytes;
constexpr u32 LengthModelCount = KompaLengthModelCount;
constexpr u32 LengthAlphabet = KompaLengthAlphabet;
constexpr u32 LiteralModelCount = 4;
constexpr u32 LiteralRangeLimit = 256;
constexpr u32 MaximumLiteralCount = KompaMaximumLiteralCount;
constexpr u32 MaximumLengthCount = KompaMaximumLengthCount;
constexpr u32 MaximumOffsetLimit = KompaMaximumOffsetLimit;
constexpr u32 MaximumHighOffsetCount = 256;
// The high part of a distance is (distance - 1) >> 10, and each one that can occur has its own
// middle model.
constexpr u32 MaximumHighParts = (MaximumOffsetLimit >> 10) + 1;
constexpr u32 MaximumMiddleCount = 256;
constexpr u32 Escape = KompaEscape;
// The second header word keeps HighOffsetCount - 1 in its top 13 bits.
constexpr kompa_format Format = {"Kompa1", 19, 1, MaximumHighOffsetCount};
// Renormalising leaves the range above this, so shifting it by TableShift gives at least 512, a
// divisor that cannot be zero.
constexpr u32 RangeBottom = 0x800000;
// The table runs from 0x8000 to 0xC000, which is TableTotal = 16384 steps, and its bounds fit u16
// entries.
constexpr u32 TableBase = 0x8000;
constexpr u32 TableEnd = 0xC000;
constexpr u32 TableShift = 14;
constexpr u32 TableTotal = 1u << TableShift;
// The format's spare bytes past the stored ones read as zero.
constexpr u32 AllowedOverrunBytes = 4;

// ---- adaptive model -------------------------------------------------------
// Slot 0 is the escape. The cumulative table covers slots 0..Covered (the
// values known at the last rebuild); values first seen since then are
// reached through the escape.
struct model {
    u32 Total;
    // The table is rebuilt when Total reaches this; in between, counts grow without moving an
    // interval.
    u32 UpdateAt;
    u32 MaxInterval;
    u32 Interval;
    u32 RescaleAt;
    u32 Unique;
    u32 Covered;
    u32 MaxSymbols;
    u16* Symbols;     // MaxSymbols + 1
    u16* Counts;      // MaxSymbols + 1
    u16* Cumulative;  // MaxSymbols + 7
    u16* Index;       // 64: the slot at the start of each 256-wide stretch of the table
};

constexpr u32 IndexEntries = 64;
constexpr u32 IndexShift = 8;

template <u32 Limit>
struct model_storage {
    u16 Symbols[Limit + 1];
    u16 Counts[Limit + 1];
    // UpdateCounts writes up to entry Covered + 6, which is the last one when all Limit slots are
    // covered.
    u16 Cumulative[Limit + 7];
    u16 Index[IndexEntries];
};

void ResetModel(model& M, s32 R, u32 N);

template <u32 Limit>
void OpenModel(model& M, s32 R, u32 N, model_storage<Limit>& Storage) {
    M.Symbols = Storage.Symbols;
    M.Counts = Storage.Counts;
    M.Cumulative = Storage.Cumulative;
    M.Index = Storage.Index;
    // ResetModel builds no index. Zeros suit its first table, in which slot 0 spans the whole
    // range.
    std::memset(M.Index, 0, sizeof(u16) * IndexEntries);
    std::memset(M.Symbols, 0, sizeof(u16) * (N + 1));
    std::memset(M.Counts, 0, sizeof(u16) * (N + 1));
    ResetModel(M, R, N);
}

// Starts a model whose Symbols and Counts are zero: R sets how often its
// table is rebuilt and rescaled, N is its slot limit.
void ResetModel(model& M, s32 R, u32 N) {
    // The escape starts with all 4 counts and the whole table, so the first symbol is bound to be
    // an escape.
    M.Total = 4;
    M.Counts[0] = 4;
    M.UpdateAt = 8;
    M.Interval = 4;
    // R = 255 gives RescaleAt 8160 and MaxInterval 510; R = 64 gives 2048 and 128; R = 3 is raised
    // to 256 and 128.
    M.RescaleAt = u32(std::clamp(R * 32, 256, 15160));
    M.MaxInterval = R * 2 < 128 ? 128 : u32(std::min<s32>(R * 2, s32(M.RescaleAt / 2) - 32));
    M.MaxSymbols = N;
    M.Cumulative[0] = TableBase;
    for (u32 i = 1; i <= 5; ++i) {
        M.Cumulative[i] = TableEnd;
    }
    M.Unique = 0;
    M.Covered = 0;
}

void UpdateCounts(model& M) {
    // h is the table share of one count, times 8. Counts 6 and 2 give Total 8, h = 16384 and
    // widths 12288 and 4096, so the entries are 0x8000, 0xB000 and 0xC000. Up to a Total of 16384,
    // h is at least 8, which gives a nonzero count at least one step.
    u32 h = 0x20000 / M.Total;
    u32 c = TableBase;
    M.Cumulative[0] = u16(c);
    for (u32 k = 0; k <= M.Unique; ++k) {
        c += (h * M.Counts[k]) >> 3;
        M.Cumulative[k + 1] = u16(c);
    }
    // The division and the shift round down; fixing the final entry gives the last slot what is
    // left over.
    M.Cumulative[M.Unique + 1] = TableEnd;
    // Rebuilds start close together and spread out: with MaxInterval 128 the gap doubles from 8 to
    // 128 and then stays there.
    if (M.Interval * 2 <= M.MaxInterval) {
        M.Interval *= 2;
        M.UpdateAt = M.Total + M.Interval;
    } else {
        M.UpdateAt = M.Total + M.MaxInterval;
    }
    M.Covered = M.Unique;
    for (u32 i = M.Covered + 2; i <= M.Covered + 6; ++i) {
        M.Cumulative[i] = TableEnd;
    }
    u32 k = 0;
    for (u32 j = 0; j < IndexEntries; ++j) {
        const u32 t = TableBase + (j << IndexShift);
        // The stretches are visited in rising order, so k never goes back. Zero-width slots are
        // skipped, and the end entry 0xC000 stops the walk, as the largest t is 0xBF00.
        while (M.Cumulative[k + 1] <= t) {
            ++k;
        }
        M.Index[j] = u16(k);
    }
}

// Changes only counts, symbols and Total; the table is stale until UpdateCounts, which Refresh
// calls next.
void Rescale(model& M) {
    const u32 mostFrequent = HalveKompaCounts(M.Counts, M.Symbols, M.Unique);
    M.Total = 0;
    for (u32 i = 0; i <= M.Unique; ++i) {
        M.Total += M.Counts[i];
    }
    // The last slot takes the rounding remainder of the table, and in range_reader::Remove the
    // remainder of the range as well, so the most frequent value is placed there.
    if (mostFrequent && M.Unique != 0 && mostFrequent != M.Unique) {
        std::swap(M.Counts[mostFrequent], M.Counts[M.Unique]);
        std::swap(M.Symbols[mostFrequent], M.Symbols[M.Unique]);
    }
    if (M.Unique != M.MaxSymbols && M.Counts[0] == 0) {
        M.Counts[0] = 1;
        M.Total += 1;
    }
}

// Rebuilds the table when due; false when the model cannot (no counts left).
// An encoder passes its value -> slot map, which follows a rescale.
bool Refresh(model& M, std::vector<u32>* SlotOf = nullptr) {
    // Encoder and decoder come here once before a symbol, so both rebuild at the same point. The
    // rescale has to precede the rebuild, and a Total of zero would make UpdateCounts divide by
    // zero.
    if (M.Total >= M.UpdateAt) {
        if (M.UpdateAt >= M.RescaleAt) {
            if (SlotOf) {
                RescaleKeepingSlotMap(M, *SlotOf, Rescale);
            } else {
                Rescale(M);
            }
        }
        if (M.Total == 0) {
            return false;
        }
        UpdateCounts(M);
    }
    return true;
}

// The slot k <= Covered with Cumulative[k] <= T < Cumulative[k + 1] (the last
// lower bound not above T): the index gives the slot at the start of T's
// stretch, a short forward walk the rest. Entry Covered + 1 is 0xC000, above
// every T, so the walk ends inside the table.
u32 FindSlot(const model& M, u32 T) {
    // T = 0x9234 uses index entry 0x12, the slot at 0x9200.
    u32 k = M.Index[(T - TableBase) >> IndexShift];
    while (M.Cumulative[k + 1] <= T) {
        ++k;
    }
    return k;
}

void AddNewSlot(model& M) {
    // The new slot lies beyond Covered until the next rebuild. Filling the last slot takes the
    // escape's count out of Total, but the current table keeps the escape's width, so uncovered
    // values can still be reached. The caller has to store the symbol at the new Unique.
    ++M.Unique;
    M.Counts[M.Unique] = 2;
    M.Total += 2;
    if (M.Unique == M.MaxSymbols) {
        M.Total -= M.Counts[0];
        M.Counts[0] = 0;
    }
}

// ---- range decoder --------------------------------------------------------
struct range_reader {
    const u8* Data = nullptr;
    u32 Size = 0;
    u32 Position = 0;
    u32 Overrun = 0;
    // Offset of the code within the current range: Remove subtracts the start of the chosen
    // interval, so no separate lower bound is kept.
    u32 Low = 0;
    u32 Range = 0;
    u32 Help = 0;
    u32 Carry = 0;  // the low bit of the last byte read, not yet in Low
    bool Failed = false;

    u32 NextByte() {
        if (Position < Size) {
            return Data[Position++];
        }
        ++Overrun;
        return 0;
    }
    void Start(const u8* Stream, u32 StreamSize) {
        Data = Stream;
        Size = StreamSize;
        u32 b = NextByte();
        // The code has 31 bits, so a byte is split: seven bits go into Low at once and the last
        // waits in Carry. The first Renormalize takes Range from 128 through 2^15 and 2^23 to
        // 2^31, reading three more bytes.
        Low = b >> 1;
        Carry = b & 1;
        Range = 128;
    }
    bool Exhausted() const { return Overrun > AllowedOverrunBytes; }
    void Renormalize() {
        while (Range <= RangeBottom) {
            u32 b = NextByte();
            Range <<= 8;
            Low = (Low << 8) | (Carry << 7) | (b >> 1);
            Carry = b & 1;
        }
    }
    u32 GetBits(u32 Shift, u32 Limit) {
        Renormalize();
        // Help is kept for Remove, which must follow before another read changes Range. Where
        // Range is not a multiple of 2^Shift the quotient can reach Limit, so it is clamped to the
        // last step.
        Help = Range >> Shift;
        return std::min(Low / Help, Limit - 1);
    }
    void Remove(u32 Start, u32 Width, u32 Total) {
        Low -= Help * Start;
        // The last interval gets the rest of the range and not just Help * Width, matching the
        // clamp in GetBits.
        if (Start + Width < Total) {
            Range = Help * Width;
        } else {
            Range -= Help * Start;
        }
    }
    u32 Uniform(u32 H, u32 N) {
        // In small numbers, Range 10 and N 3 give H 3: Low 9 yields 3, clamped to 2, whose range
        // is 10 - 6 = 4.
        u32 v = std::min(Low / H, N - 1);
        Low -= H * v;
        Range = v + 1 < N ? H : Range - H * v;
        return v;
    }
    u32 GetValue(u32 N) {
        if (N == 0) {
            Failed = true;
            return 0;
        }
        Renormalize();
        return Uniform(Range / N, N);
    }
    u32 GetBitsValue(u32 Shift, u32 N) {
        Renormalize();
        return Uniform(Range >> Shift, N);
    }
};

u32 DecodeSymbol(model& M, range_reader& R) {
    if (!Refresh(M)) {
        R.Failed = true;
        return 0;
    }
    u32 t = TableBase + R.GetBits(TableShift, TableTotal);
    u32 k = FindSlot(M, t);
    // The interval comes from the table as last rebuilt; the count raised below affects only later
    // tables.
    R.Remove(M.Cumulative[k] - TableBase, M.Cumulative[k + 1] - M.Cumulative[k], TableTotal);
    M.Counts[k] = u16(M.Counts[k] + 1);
    M.Total += 1;
    if (k) {
        return M.Symbols[k];
    }
    // The escape covers two cases. With no uncovered values it can only mean a new one and no
    // decision is stored; otherwise a half-and-half choice follows, 0 for a new value and 1 for
    // one seen since the rebuild.
    if (M.Unique == M.Covered || R.GetBitsValue(1, 2) == 0) {
        if (M.Unique >= M.MaxSymbols) {
            R.Failed = true;
            return 0;
        }
        AddNewSlot(M);
        return Escape;
    }
    // With Covered 3 and Unique 5 the index read is 0 or 1 and means slot 4 or 5.
    u32 slot = M.Covered + 1 + R.GetValue(M.Unique - M.Covered);
    M.Counts[slot] = u16(M.Counts[slot] + 2);
    M.Total += 2;
    return M.Symbols[slot];
}

u32 Decode(model& M, range_reader& R, u32 NewValueRange) {
    u32 value = DecodeSymbol(M, R);
    if (value != Escape) {
        return value;
    }
    value = R.GetValue(NewValueRange);
    M.Symbols[M.Unique] = u16(value);
    return value;
}

// ---- chunk headers and LZ state -------------------------------------------
using chunk_header = kompa_chunk_header;
using offset_alphabets = kompa1_offset_alphabets;

offset_alphabets GetMaxOffsets(u32 OffsetLimit) { return GetKompa1MaxOffsets(OffsetLimit); }

struct lz_state {
    chunk_header Header;
    offset_alphabets Alphabets;
    u32 Decoded;
    u32 PreviousLength;
    model Literals[LiteralModelCount];
    model Lengths[LengthModelCount];
    // Indexed by the high part: the middle part is coded under counts kept for that high part
    // alone.
    model Middle[MaximumHighParts];
    model LowOffset;
    model HighOffset;
};

// The whole working memory of one section decode, at the largest limits the
// format allows.
struct working_memory {
    lz_state State;
    model_storage<MaximumLiteralCount> LiteralSlots[LiteralModelCount];
    model_storage<MaximumLengthCount> LengthSlots[LengthModelCount];
    model_storage<MaximumMiddleCount> MiddleSlots[MaximumHighParts];
    model_storage<4> LowSlots;
    model_storage<MaximumHighOffsetCount> HighSlots;
};

void OpenChunk(working_memory& W, const chunk_header& Header) {
    lz_state& S = W.State;
    S.Header = Header;
    S.Alphabets = GetMaxOffsets(Header.OffsetLimit);
    S.Decoded = 0;
    S.PreviousLength = 0;
    for (u32 i = 0; i < LiteralModelCount; ++i) {
        OpenModel(S.Literals[i], s32(Header.LiteralRange) - 1, Header.LiteralCount, W.LiteralSlots[i]);
    }
    for (u32 i = 0; i < LengthModelCount; ++i) {
        OpenModel(S.Lengths[i], 64, KompaLengthLimit(Header, i), W.LengthSlots[i]);
    }
    // Only the first HighParts middle models are opened, which is why DecodeChunk refuses a larger
    // high part before indexing.
    for (u32 i = 0; i < S.Alphabets.HighParts; ++i) {
        OpenModel(S.Middle[i], s32(S.Alphabets.Middle) - 1, S.Alphabets.Middle, W.MiddleSlots[i]);
    }
    OpenModel(S.LowOffset, s32(S.Alphabets.Low) - 1, S.Alphabets.Low, W.LowSlots);
    OpenModel(S.HighOffset, s32(S.Alphabets.HighParts) - 1, Header.HighOffsetCount, W.HighSlots);
}

bool DecodeChunk(working_memory& W, range_reader& R, u8* Out, u32 Position, u32 End) {
    lz_state& S = W.State;
    while (Position < End) {
        u32 length = Decode(S.Lengths[S.PreviousLength], R, LengthAlphabet);
        if (R.Failed) {
            break;
        }
        S.PreviousLength = length;
        if (length == 0) {
            // The model follows the position in the block, not the host address.
            u32 literal = Decode(S.Literals[Position & 3], R, S.Header.LiteralRange);
            if (R.Failed) {
                break;
            }
            Out[Position++] = u8(literal);
            ++S.Decoded;
        } else {
            // Taken before this match is added to Decoded, as in the encoder. At a = 10 the high
            // range is 1 and the middle range 3; from 1024 on the middle part may take all 256
            // values.
            u32 a = std::min(S.Header.OffsetLimit, S.Decoded);
            u32 n = KompaMatchLength(length);
            u32 low = Decode(S.LowOffset, R, S.Alphabets.Low);
            u32 high = R.Failed ? 0 : Decode(S.HighOffset, R, (a >> 10) + 1);
            if (R.Failed || high >= S.Alphabets.HighParts) {
                R.Failed = true;
                break;
            }
            u32 middle = Decode(S.Middle[high], R, a >= 1024 ? 256 : (a >> 2) + 1);
            if (R.Failed) {
                break;
            }
            // High 2, middle 237 and low 3 make distance 2048 + 948 + 3 + 1 = 3000.
            if (!CopyKompaMatch(Format, Out, Position, End, u64(high) * 1024 + u64(middle) * 4 + low + 1, n)) {
                return false;
            }
            Position += n;
            S.Decoded += n;
        }
        if (R.Exhausted()) {
            LogKompaStreamEnded(Format, Position, End);
            return false;
        }
    }
    if (R.Failed) {
        LogKompaStreamDamaged(Format, Position, End);
        return false;
    }
    return true;
}

struct working_memory_deleter {
    void operator()(working_memory* W) const { MarrowDeallocate(W); }
};

bool Decompress(bool Reversed, s32 CompressedBytesSize, const void* CompressedBytes, u32 ChunkCount,
                const s32* Ends, s32 DecompressedBytesSize, void* DecompressedBytes) {
    chunk_header headers[3];
    if (!ReadKompaSection(Format, Reversed, CompressedBytesSize, CompressedBytes, ChunkCount, Ends,
                          DecompressedBytesSize, DecompressedBytes, headers)) {
        return false;
    }
    const u32 headerBytes = ChunkCount * HeaderBytes;
    const u8* stored = static_cast<const u8*>(CompressedBytes);
    // The memory comes without construction; OpenChunk initialises the models that a chunk uses.
    std::unique_ptr<working_memory, working_memory_deleter> memory(
        static_cast<working_memory*>(MarrowAllocateAligned(alignof(working_memory), sizeof(working_memory))));
    if (!memory) {
        LogKompaAllocationFailed(Format, sizeof(working_memory));
        return false;
    }
    range_reader reader;
    // The coded data is a plain byte sequence, so Reversed matters to the headers alone.
    reader.Start(stored + headerBytes, u32(CompressedBytesSize) - headerBytes);
    u8* out = static_cast<u8*>(DecompressedBytes);
    u32 position = 0;
    for (u32 c = 0; c < ChunkCount; ++c) {
        OpenChunk(*memory, headers[c]);
        if (!DecodeChunk(*memory, reader, out, position, u32(Ends[c]))) {
            return false;
        }
        position = u32(Ends[c]);
    }
    return true;
}

// ---- encoder ---------------------------------------------------------------
// Low keeps 31 bits with the carry in bit 31; bytes are held back while they
// may still receive a carry.
struct range_encoder {
    u32 Low = 0;
    u32 Range = 0x80000000u;
    bool HaveCache = false;
    u8 Cache = 0;
    u32 PendingFF = 0;
    std::vector<u8> Bytes;

    void ShiftLow() {
        // Cache is the last byte held back and PendingFF the run of 0xFF after it. A carry turns
        // 12 FF FF into 13 00 00; without one they go out unchanged. A top byte of 0xFF without a
        // carry only lengthens the run, since a later carry could still ripple through it.
        u32 carry = Low >> 31;
        u8 top = u8(Low >> 23);
        if (top != 0xFF || carry) {
            if (HaveCache) {
                Bytes.push_back(u8(Cache + carry));
            }
            for (; PendingFF; --PendingFF) {
                Bytes.push_back(u8(0xFF + carry));
            }
            Cache = top;
            HaveCache = true;
        } else {
            ++PendingFF;
        }
        Low = (Low & 0x7FFFFF) << 8;
    }
    void Normalize() {
        while (Range <= RangeBottom) {
            ShiftLow();
            Range <<= 8;
        }
    }
    void Narrow(u32 H, u32 Start, u32 Width, u32 Total) {
        // Splits the range as the reader's Remove and Uniform do. Low is below 2^31 after a shift
        // and Range is at most 2^31, so the sum fits 32 bits with the carry in bit 31.
        Low += H * Start;
        Range = Start + Width < Total ? H * Width : Range - H * Start;
    }
    void EncodeShift(u32 Start, u32 Width, u32 Shift) {
        Normalize();
        Narrow(Range >> Shift, Start, Width, 1u << Shift);
    }
    void EncodeValue(u32 Value, u32 N) {
        Normalize();
        Narrow(Range / N, Value, 1, N);
    }
    void EncodeBitsValue(u32 Value, u32 Shift, u32 N) {
        Normalize();
        Narrow(Range >> Shift, Value, 1, N);
    }
    // Pushes out all 31 bits of Low: the decoder reads exactly these bytes.
    void Flush() {
        // Four shifts move out 8 + 8 + 8 + 7 bits. The final bytes then sit in Cache and the 0xFF
        // run and have to be written here, the cache first.
        for (u32 i = 0; i < 4; ++i) {
            ShiftLow();
        }
        if (HaveCache) {
            Bytes.push_back(Cache);
        }
        for (; PendingFF; --PendingFF) {
            Bytes.push_back(0xFF);
        }
    }
};

struct encoder_model {
    model M{};
    std::vector<u16> Symbols;
    std::vector<u16> Counts;
    std::vector<u16> Cumulative;
    std::vector<u16> Index;
    std::vector<u32> SlotOf;

    // The arrays get their size before their addresses are taken; a later resize would leave M's
    // pointers behind.
    void Open(s32 R, u32 N, u32 ValueRange) {
        Symbols.assign(N + 1, 0);
        Counts.assign(N + 1, 0);
        Cumulative.assign(N + 7, 0);
        Index.assign(IndexEntries, 0);
        SlotOf.assign(std::max<u32>(ValueRange, 1), 0);
        M.Symbols = Symbols.data();
        M.Counts = Counts.data();
        M.Cumulative = Cumulative.data();
        M.Index = Index.data();
        ResetModel(M, R, N);
    }
    // False can come after the escape has already been coded, so the caller must drop the whole
    // stream, as EncodeChunk and Compress do.
    bool Encode(range_encoder& E, u32 Value, u32 NewValueRange) {
        if (!Refresh(M, &SlotOf)) {
            return false;
        }
        if (Value >= SlotOf.size()) {
            return false;
        }
        u32 slot = SlotOf[Value];
        if (slot != 0 && slot <= M.Covered) {
            E.EncodeShift(M.Cumulative[slot] - TableBase, M.Cumulative[slot + 1] - M.Cumulative[slot], TableShift);
            M.Counts[slot] = u16(M.Counts[slot] + 1);
            M.Total += 1;
            return true;
        }
        u32 escapeWidth = M.Cumulative[1] - M.Cumulative[0];
        if (escapeWidth == 0) {
            return false;
        }
        E.EncodeShift(0, escapeWidth, TableShift);
        M.Counts[0] = u16(M.Counts[0] + 1);
        M.Total += 1;
        if (slot != 0) {
            // Seen since the last rebuild: the two-way decision 1 and its index.
            E.EncodeBitsValue(1, 1, 2);
            E.EncodeValue(slot - M.Covered - 1, M.Unique - M.Covered);
            M.Counts[slot] = u16(M.Counts[slot] + 2);
            M.Total += 2;
            return true;
        }
        if (M.Unique >= M.MaxSymbols || Value >= NewValueRange) {
            return false;
        }
        // DecodeSymbol reads no decision when there is no uncovered value, so none may be written
        // then.
        if (M.Unique != M.Covered) {
            E.EncodeBitsValue(0, 1, 2);
        }
        AddNewSlot(M);
        M.Symbols[M.Unique] = u16(Value);
        SlotOf[Value] = M.Unique;
        E.EncodeValue(Value, NewValueRange);
        return true;
    }
};

struct encoder_state {
    encoder_model Literals[LiteralModelCount];
    encoder_model Lengths[LengthModelCount];
    std::vector<encoder_model> Middle;
    encoder_model LowOffset;
    encoder_model HighOffset;
};

// Distinct literals are counted per model, and the model depends on the position in the block.
// Start is therefore needed to follow the decoder's Position & 3.
chunk_header HeaderForTokens(const std::vector<kompa_token>& Tokens, u32 Start) {
    chunk_header header{};
    header.LiteralRange = LiteralRangeLimit;
    std::vector<std::vector<bool>> literals(LiteralModelCount, std::vector<bool>(256));
    u32 literalCounts[LiteralModelCount] = {};
    std::vector<bool> highs(MaximumHighParts);
    u32 highCount = 0;
    kompa_length_census lengths;
    u32 previous = 0;
    u32 position = Start;
    for (const kompa_token& token : Tokens) {
        lengths.Note(previous, token.LengthSymbol, &header);
        previous = token.LengthSymbol;
        if (token.LengthSymbol == 0) {
            u32 model = position & 3;
            literalCounts[model] += !literals[model][token.Literal];
            literals[model][token.Literal] = true;
            ++position;
        } else {
            u32 high = (token.Distance - 1) >> 10;
            highCount += !highs[high];
            highs[high] = true;
            header.OffsetLimit = std::max(header.OffsetLimit, token.Distance);
            position += KompaMatchLength(token.LengthSymbol);
        }
    }
    // One count in the header serves all four literal models, so the largest is stored; a model
    // that meets fewer values keeps its escape.
    header.LiteralCount = *std::max_element(literalCounts, literalCounts + LiteralModelCount);
    // The stored field is the count minus one, so a chunk without matches still declares one.
    header.HighOffsetCount = std::max<u32>(highCount, 1);
    return header;
}

bool EncodeChunk(encoder_state& S, range_encoder& E, const chunk_header& Header, const std::vector<kompa_token>& Tokens,
                 u32 Position) {
    const offset_alphabets alphabets = GetMaxOffsets(Header.OffsetLimit);
    for (encoder_model& literal : S.Literals) {
        literal.Open(s32(Header.LiteralRange) - 1, Header.LiteralCount, Header.LiteralRange);
    }
    for (u32 i = 0; i < LengthModelCount; ++i) {
        S.Lengths[i].Open(64, KompaLengthLimit(Header, i), LengthAlphabet);
    }
    // The state is reused between chunks; the resize may keep old middle models, and Open then
    // resets them.
    S.Middle.resize(alphabets.HighParts);
    for (encoder_model& middle : S.Middle) {
        middle.Open(s32(alphabets.Middle) - 1, alphabets.Middle, alphabets.Middle);
    }
    S.LowOffset.Open(s32(alphabets.Low) - 1, alphabets.Low, alphabets.Low);
    S.HighOffset.Open(s32(alphabets.HighParts) - 1, Header.HighOffsetCount, alphabets.HighParts);
    u32 previous = 0;
    u32 decoded = 0;
    for (const kompa_token& token : Tokens) {
        if (!S.Lengths[previous].Encode(E, token.LengthSymbol, LengthAlphabet)) {
            return false;
        }
        previous = token.LengthSymbol;
        if (token.LengthSymbol == 0) {
            if (!S.Literals[Position & 3].Encode(E, token.Literal, Header.LiteralRange)) {
                return false;
            }
            ++Position;
            ++decoded;
        } else {
            u32 a = std::min(Header.OffsetLimit, decoded);
            u32 d = token.Distance - 1;
            u32 high = d >> 10;
            // Low, high, middle is the order in which the decoder reads. The size test has to
            // stand before the indexing.
            if (!S.LowOffset.Encode(E, d & 3, alphabets.Low) || !S.HighOffset.Encode(E, high, (a >> 10) + 1) ||
                high >= S.Middle.size() ||
                !S.Middle[high].Encode(E, (d >> 2) & 255, a >= 1024 ? 256 : (a >> 2) + 1)) {
                return false;
            }
            u32 n = KompaMatchLength(token.LengthSymbol);
            Position += n;
            decoded += n;
        }
    }
    return true;
}

bool Compress(bool Reversed, const u8* Bytes, s32 Size, u32 ChunkCount, const s32* Ends, std::vector<u8>* Result) {
    if (!Result) {
        return false;
    }
    auto state = std::make_unique<encoder_state>();
    range_encoder encoder;
    std::vector<u8> headers;
    auto encodeChunk = [&](const std::vector<kompa_token>& Tokens, u32 Start, chunk_header* Header) {
        *Header = HeaderForTokens(Tokens, Start);
        return EncodeChunk(*state, encoder, *Header, Tokens, Start);
    };
    if (!EncodeKompaChunks(Format, Reversed, Bytes, Size, ChunkCount, Ends, MaximumOffsetLimit, encodeChunk,
                           &headers)) {
        return false;
    }
    // The flush waits for the last chunk because all chunks share the encoder. Result is first
    // touched after it, so a failed run leaves it as it was.
    encoder.Flush();
    Result->assign(headers.begin(), headers.end());
    Result->insert(Result->end(), encoder.Bytes.begin(), encoder.Bytes.end());
    return true;
}

}  // namespace

bool Kompa1Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes, s32 Stop16Bit,
                      s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes) {
    const s32 ends[3] = {Stop16Bit, Stop8Bit, DecompressedBytesSize};
    return Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, 3, ends, DecompressedBytesSize,
                      DecompressedBytes);
}

bool Kompa1Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      s32 DecompressedBytesSize, void* DecompressedBytes) {
    const s32 ends[1] = {DecompressedBytesSize};
    return Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, 1, ends, DecompressedBytesSize,
                      DecompressedBytes);
}

bool Kompa1Compress(bool FileIsByteReversed, const u8* Bytes, s32 Size, s32 Stop16Bit, s32 Stop8Bit,
                    std::vector<u8>* Result) {
    const s32 ends[3] = {Stop16Bit, Stop8Bit, Size};
    return Compress(FileIsByteReversed, Bytes, Size, 3, ends, Result);
}

bool Kompa1CompressChunk(bool FileIsByteReversed, const u8* Bytes, s32 Size, std::vector<u8>* Result) {
    const s32 ends[1] = {Size};
    return Compress(FileIsByteReversed, Bytes, Size, 1, ends, Result);
}

// Sizes the alphabets for the three parts of distance - 1. OffsetLimit 10 gives 4, 3 and 1; 3000
// gives 4, 256 and 3.
kompa1_offset_alphabets GetKompa1MaxOffsets(u32 OffsetLimit) {
    kompa1_offset_alphabets a;
    a.Low = OffsetLimit < 4 ? OffsetLimit + 1 : 4;
    a.Middle = std::min<u32>((OffsetLimit >> 2) + 1, 256);
    a.HighParts = (OffsetLimit >> 10) + 1;
    return a;
}

std::size_t Kompa1WorkingMemorySize() { return sizeof(working_memory); }

kompa1_model_schedule GetKompa1ModelSchedule(s32 R) {
    model m{};
    // One slot is enough: the schedule depends on R alone, and its two numbers are copied out
    // before the storage is released.
    auto storage = std::make_unique<model_storage<1>>();
    OpenModel(m, R, 1, *storage);
    return {m.RescaleAt, m.MaxInterval};
}

}  // namespace marrow
