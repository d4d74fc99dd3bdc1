/*
 * Compresses and expands byte blocks as tokens, literals or back references, whose parts are coded
 * arithmetically under adaptive counts. Decoding checks the section headers, opens fresh models
 * for a chunk and pulls symbols through DecodeSymbol, which gets a target from the bit reader,
 * finds its slot and removes that slot's interval. Encoding derives a chunk's header from its
 * finished tokens and takes the same model steps through the arithmetic encoder. Models restart at
 * a chunk, while the reader and encoder run on across chunks. Both directions must rescale, count
 * and add slots in the same order, or the decoder loses the stream.
 */
#include "animation_format/MarrowKompa0.h"

#include <emmintrin.h>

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
constexpr u32 LiteralRangeLimit = 256;
constexpr u32 MaximumLiteralCount = KompaMaximumLiteralCount;
constexpr u32 MaximumLengthCount = KompaMaximumLengthCount;
constexpr u32 MaximumHighOffsetCount = 65535;
// New high parts are stored as 16-bit symbols: OffsetLimit / 4 must fit.
static_assert(KompaMaximumOffsetLimit / 4 <= 0xFFFF);
// 262136 / 4 + 1 = 65535, so even a chunk that uses every high part stays within
// MaximumHighOffsetCount.
constexpr u32 EncoderOffsetLimit = 0x3FFF8;
constexpr u32 RescaleTotal = 0x4000;
constexpr u32 Escape = KompaEscape;
// The high offset count fills the second header word above the literal count.
constexpr kompa_format Format = {"Kompa0", 9, 0, MaximumHighOffsetCount};
// The stream may run one word past the stored bytes (the format's spare word).
constexpr u32 AllowedOverrunWords = 1;

// ---- adaptive model -------------------------------------------------------
// Slot 0 is the escape; slots 1..Unique hold the values seen, in order of
// first appearance. BucketTotals[k] is the sum of the counts of buckets 0..k;
// Groups[g] the sum of the counts of slots 8 g to 8 g + 7, so that a wide
// bucket is searched eight slots at a step.
constexpr u32 GroupShift = 3;
// Slots run from 0 to Limit inclusive: a limit of 16 has 17 slots and takes three groups.
constexpr u32 GroupCount(u32 Limit) { return (Limit >> GroupShift) + 1; }

struct model {
    u16 BucketTotals[16];
    u32 Unique;
    u32 BucketLimit;
    u32 BucketShift;
    u32 BucketWidth;
    u32 MaxSymbols;
    u16* Symbols;
    u16* Counts;
    u16* Groups;
};

// Bucket 15 is open-ended, so slots added after a rescale has fitted the buckets to fewer slots
// still have a bucket. With shift 3 the limit is 120: slot 100 falls in bucket 12, slot 300 in
// bucket 15.
u32 BucketOf(const model& M, u32 Slot) { return Slot < M.BucketLimit ? Slot >> M.BucketShift : 15; }

u32 BucketFirstSlot(const model& M, u32 Bucket) { return Bucket == 15 ? M.BucketLimit : Bucket << M.BucketShift; }

// Chooses the width that makes the fullest bucket smallest. For 100 slots, widths 1, 2 and 4 leave
// 85, 70 and 40 slots in bucket 15, width 8 gives at most 8 and width 16 gives 16, so the shift is
// 3. On a tie the smaller shift stays. Fewer than six slots all share bucket 15, which then starts
// at slot 0.
void CalcBestShift(model& M, u32 Slots) {
    if (Slots < 6) {
        M.BucketWidth = 0;
        M.BucketShift = 15;
        M.BucketLimit = 0;
        return;
    }
    u32 bestShift = 0;
    u32 bestCost = 0xFFFFFFFFu;
    for (u32 s = 0; s < 16; ++s) {
        u32 w = 1u << s;
        // At most 16 buckets: slots from 15 w on all share bucket 15.
        u32 k = std::min<u32>((Slots + w - 1) / w, 16);
        u32 cost = std::max(Slots - w * (k - 1), w);
        if (cost < bestCost) {
            bestCost = cost;
            bestShift = s;
        }
        if (w > Slots) {
            break;
        }
    }
    M.BucketShift = bestShift;
    M.BucketWidth = 1u << bestShift;
    M.BucketLimit = 15u << bestShift;
}

// Adds Delta modulo 65536 to the slot's count, its group and the cumulative totals, so the three
// stay consistent; a negated delta subtracts. CalcBestShift must have run before, since the bucket
// comes from its fields.
void QuickIncrementCounts(model& M, u32 Slot, u32 Delta) {
    M.Counts[Slot] = u16(M.Counts[Slot] + Delta);
    M.Groups[Slot >> GroupShift] = u16(M.Groups[Slot >> GroupShift] + Delta);
    // The totals of the slot's bucket and every later one: lanes masked by
    // their bucket number, no loop.
    const __m128i lanesLow = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i lanesHigh = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i before = _mm_set1_epi16(s16(BucketOf(M, Slot)) - 1);
    const __m128i delta = _mm_set1_epi16(s16(u16(Delta)));
    __m128i* totals = reinterpret_cast<__m128i*>(M.BucketTotals);
    _mm_storeu_si128(totals, _mm_add_epi16(_mm_loadu_si128(totals),
                                           _mm_and_si128(_mm_cmpgt_epi16(lanesLow, before), delta)));
    _mm_storeu_si128(totals + 1, _mm_add_epi16(_mm_loadu_si128(totals + 1),
                                               _mm_and_si128(_mm_cmpgt_epi16(lanesHigh, before), delta)));
}

// The bucket whose totals pass T (< BucketTotals[15]): the number of totals
// not above it, as they never decrease. Totals stay below RescaleTotal, so
// they compare as signed 16-bit lanes.
static_assert(RescaleTotal <= 0x7FFF);
u32 BucketAbove(const model& M, u32 T) {
    const __m128i target = _mm_set1_epi16(s16(T));
    const __m128i* totals = reinterpret_cast<const __m128i*>(M.BucketTotals);
    const u32 above = u32(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_loadu_si128(totals), target))) |
                      u32(_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_loadu_si128(totals + 1), target))) << 16;
    // The byte mask has two bits per lane, so half the lowest set position is the bucket: a first
    // hit in lane 2 sets bit 4. The extra top bit keeps the bit scan defined when no lane is above
    // and yields 15.
    return u32(__builtin_ctz(above | 0x80000000u)) / 2;
}

// The arrays are borrowed and must hold Limit + 1 symbols and counts and GroupCount(Limit) groups.
// Buckets are fitted to all slots the model may come to use, and that must precede the first
// increment, which gives the escape a count of 3. With nothing else counted, the first symbol is
// bound to be the escape.
void OpenModel(model& M, u32 Limit, u16* Symbols, u16* Counts, u16* Groups) {
    std::memset(M.BucketTotals, 0, sizeof M.BucketTotals);
    M.Unique = 0;
    M.MaxSymbols = Limit;
    M.Symbols = Symbols;
    M.Counts = Counts;
    M.Groups = Groups;
    std::memset(Counts, 0, sizeof(u16) * (Limit + 1));
    std::memset(Groups, 0, sizeof(u16) * GroupCount(Limit));
    std::memset(Symbols, 0, sizeof(u16) * (Limit + 1));
    CalcBestShift(M, Limit + 1);
    QuickIncrementCounts(M, 0, 3);
}

// Sums the groups again over slots 0..Last (every count after Last is zero).
void RebuildGroups(model& M, u32 Last) {
    for (u32 g = 0; g <= Last >> GroupShift; ++g) {
        u32 sum = 0;
        const u32 first = g << GroupShift;
        const u32 end = std::min(first + (1u << GroupShift), M.MaxSymbols + 1);
        for (u32 i = first; i < end; ++i) {
            sum += M.Counts[i];
        }
        M.Groups[g] = u16(sum);
    }
}

// Refits the buckets to the slots in use, passes the counts through HalveKompaCounts and
// recomputes the sums. The bucket sums are gathered before the swap and corrected for it, so the
// totals can be written only after the swap and the escape's top-up.
void Rescale(model& M) {
    const u32 previousUnique = M.Unique;
    CalcBestShift(M, M.Unique + 1);
    const u32 mostFrequent = HalveKompaCounts(M.Counts, M.Symbols, M.Unique);
    s32 sums[16] = {};
    for (u32 i = 0; i <= M.Unique; ++i) {
        sums[BucketOf(M, i)] += M.Counts[i];
    }
    if (mostFrequent) {
        // A bucket is searched from its first slot, so the most frequent value moves to the front
        // of the last bucket in use, but never to slot 0, the escape's place. With Unique 99 and
        // shift 3 that is slot 96; with Unique 4 the single bucket starts at 0 and slot 1 is
        // taken.
        u32 l = M.BucketLimit;
        if (M.Unique < M.BucketLimit) {
            l = (M.Unique >> M.BucketShift) << M.BucketShift;
        }
        l = std::max<u32>(l, 1);
        u32 e = mostFrequent;
        if (e != l) {
            s32 countE = M.Counts[e];
            s32 countL = M.Counts[l];
            std::swap(M.Counts[e], M.Counts[l]);
            std::swap(M.Symbols[e], M.Symbols[l]);
            sums[BucketOf(M, e)] += countL - countE;
            sums[BucketOf(M, l)] += countE - countL;
        }
    }
    // While values are still to come the escape needs a nonzero width, or none of them could be
    // coded.
    if (M.Unique != M.MaxSymbols && M.Counts[0] == 0) {
        M.Counts[0] = 2;
        sums[BucketOf(M, 0)] += 2;
    }
    s32 running = 0;
    for (u32 k = 0; k < 16; ++k) {
        running += sums[k];
        M.BucketTotals[k] = u16(running);
    }
    // Summing up to the Unique held on entry also rewrites any group whose slots have dropped out
    // of use.
    RebuildGroups(M, previousUnique);
}

// Sum of the counts of the slots before Slot.
u32 SlotStart(const model& M, u32 Slot) {
    u32 bucket = BucketOf(M, Slot);
    u32 start = bucket ? M.BucketTotals[bucket - 1] : 0;
    u32 s = BucketFirstSlot(M, bucket);
    if (M.BucketShift >= GroupShift) {
        // Buckets this wide start on a group.
        for (; s + (1u << GroupShift) <= Slot; s += 1u << GroupShift) {
            start += M.Groups[s >> GroupShift];
        }
    }
    for (; s < Slot; ++s) {
        start += M.Counts[s];
    }
    return start;
}

// The slot whose counts cover T inside Bucket (whose totals pass T), with
// the sum of the counts before it in *Start; a slot past MaxSymbols when
// the counts run out first. Wide buckets are walked a group at a time.
u32 FindSlot(const model& M, u32 Bucket, u32 T, u32* Start) {
    u32 slot = BucketFirstSlot(M, Bucket);
    u32 start = Bucket ? M.BucketTotals[Bucket - 1] : 0;
    // Narrow buckets need not start on a group boundary and take the slot walk alone.
    if (M.BucketShift >= GroupShift && M.BucketShift < 15) {
        u32 group = slot >> GroupShift;
        const u32 lastGroup = M.MaxSymbols >> GroupShift;
        while (group <= lastGroup && start + M.Groups[group] <= T) {
            start += M.Groups[group];
            ++group;
        }
        slot = group << GroupShift;
    }
    // A zero count covers no target and is passed over. With counts 3, 2, 4 and T = 4, slot 0 is
    // passed, start becomes 3 and slot 1 is returned.
    while (slot <= M.MaxSymbols && start + M.Counts[slot] <= T) {
        start += M.Counts[slot];
        ++slot;
    }
    *Start = start;
    return slot;
}

// After a new value took slot Unique: the escape goes once every value is in.
void AddNewSlot(model& M) {
    // The new slot's number is the incremented Unique; the caller stores the symbol there
    // afterwards.
    ++M.Unique;
    QuickIncrementCounts(M, M.Unique, 2);
    if (M.Unique == M.MaxSymbols) {
        // The negated count wraps in 16 bits: 5 becomes 0xFFFB, and adding it takes exactly 5 from
        // the count, the group and the totals.
        QuickIncrementCounts(M, 0, u32(-s32(M.Counts[0])));
    }
}

// ---- range decoder over 32-bit words ------------------------------------
u32 ReverseBits(u32 X) {
    X = ((X >> 1) & 0x55555555u) | ((X & 0x55555555u) << 1);
    X = ((X >> 2) & 0x33333333u) | ((X & 0x33333333u) << 2);
    X = ((X >> 4) & 0x0F0F0F0Fu) | ((X & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(X);
}

// High, Low and Code are 31-bit values, with Code expected between the bounds. Failed is never
// cleared once set, so callers can test it after a read instead of checking the returned value.
struct bit_reader {
    const u8* Data = nullptr;
    u32 Size = 0;
    bool Reversed = false;
    u32 Position = 0;
    // Unread bits, the next one in bit 63: words are bit-reversed as they
    // are loaded, so a group of bits reads with its first bit on top.
    u64 Bits = 0;
    u32 Count = 0;
    u32 Overrun = 0;
    u32 High = 0;
    u32 Low = 0;
    u32 Code = 0;
    bool Failed = false;

    u32 NextWord() {
        if (Position >= Size) {
            ++Overrun;
            return 0;
        }
        u8 bytes[4] = {0, 0, 0, 0};
        std::memcpy(bytes, Data + Position, std::min<u32>(4, Size - Position));
        Position += 4;
        return Reversed ? u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | bytes[3]
                        : u32(bytes[3]) << 24 | u32(bytes[2]) << 16 | u32(bytes[1]) << 8 | bytes[0];
    }
    // N (1-31) bits, the first taken as the most significant.
    u32 TakeBits(u32 N) {
        if (Count < N) {
            // The new word goes directly below the Count unread bits. Count is at most 30 here, so
            // the shift stays in range and no more than 62 bits are held.
            Bits |= u64(ReverseBits(NextWord())) << (32 - Count);
            Count += 32;
        }
        u32 value = u32(Bits >> (64 - N));
        Bits <<= N;
        Count -= N;
        return value;
    }
    // Position, Bits and Count are not reset: Start is for a fresh reader. The first 31 bits form
    // the code, which leaves one bit of the first word waiting.
    void Start(const u8* Stream, u32 StreamSize, bool IsReversed) {
        Data = Stream;
        Size = StreamSize;
        Reversed = IsReversed;
        High = 0x7FFFFFFF;
        Low = 0;
        Code = TakeBits(31);
    }
    bool Exhausted() const { return Overrun > AllowedOverrunWords; }
    u32 Target(u32 Total) {
        if (Code < Low || Code > High || Total == 0) {
            Failed = true;
            return 0;
        }
        // Inverts the interval split of Remove. Over the full range with Total 4, code 0x40000000
        // gives (2^32 + 3) / 2^31 = 2, the step whose lower bound is that very code.
        u64 t = ((u64(Code) - Low + 1) * Total - 1) / (u64(High) - Low + 1);
        if (t >= Total) {
            Failed = true;
            return 0;
        }
        return u32(t);
    }
    // Narrows, then shifts out every settled top bit and every pending
    // underflow bit at once (the same as doing it one bit at a time).
    void Remove(u32 Start, u32 Width, u32 Total) {
        // After both shifts below, the range exceeds 2^29, a quarter of the 31-bit span, so with
        // totals around 0x4000 an interval with a nonzero count cannot become empty.
        u64 r = u64(High) - Low + 1;
        // High is set first because both bounds are computed from the old Low.
        High = u32(Low + r * (Start + Width) / Total - 1);
        Low = u32(Low + r * Start / Total);
        u32 differ = (High ^ Low) & 0x7FFFFFFF;
        if ((differ & 0x40000000) == 0) {
            // Counts the leading bits that the 31-bit bounds share: High 0x3FFFFFFF and Low
            // 0x20000000 differ in 0x1FFFFFFF, which has 3 leading zeros, so n is 2. Equal bounds
            // settle all 31 bits.
            u32 n = differ ? u32(__builtin_clz(differ)) - 1 : 31;
            High = ((High << n) | ((1u << n) - 1)) & 0x7FFFFFFF;
            Low = (Low << n) & 0x7FFFFFFF;
            Code = ((Code << n) | TakeBits(n)) & 0x7FFFFFFF;
        }
        u32 underflow = Low & ~High & 0x3FFFFFFF;
        if (underflow & 0x20000000) {
            // Below the top bit, k counts the leading positions where Low has 1 and High has 0:
            // Low 0110... and High 1001... give k = 2. The bounds lose those k bits but keep their
            // top bit, and flipping the same bits in Code keeps it between them.
            u32 k = u32(__builtin_clz(~(underflow << 2)));
            u32 flip = ((1u << k) - 1) << (30 - k);
            High = ((High << k) | 0x40000000 | ((1u << k) - 1)) & 0x7FFFFFFF;
            Low = (Low << k) & 0x3FFFFFFF;
            Code = (((Code ^ flip) << k) | TakeBits(k)) & 0x7FFFFFFF;
        }
    }
    u32 GetValue(u32 N) {
        u32 v = Target(N);
        if (!Failed) {
            Remove(v, 1, N);
        }
        return v;
    }
};

// A value, or Escape with the new slot at M.Unique.
u32 DecodeSymbol(model& M, bit_reader& B) {
    // The rescale comes before the total is read, as in encoder_model::Encode, and the interval
    // uses the start, count and total from before the increment.
    if (M.BucketTotals[15] >= RescaleTotal) {
        Rescale(M);
    }
    u32 total = M.BucketTotals[15];
    u32 t = B.Target(total);
    if (B.Failed) {
        return 0;
    }
    u32 start = 0;
    const u32 slot = FindSlot(M, BucketAbove(M, t), t, &start);
    if (slot > M.MaxSymbols) {
        B.Failed = true;
        return 0;
    }
    u32 count = M.Counts[slot];
    QuickIncrementCounts(M, slot, 1);
    B.Remove(start, count, total);
    if (slot) {
        return M.Symbols[slot];
    }
    if (M.Unique >= M.MaxSymbols) {
        B.Failed = true;
        return 0;
    }
    AddNewSlot(M);
    // The caller must read the new value and store it at Symbols[Unique] before the model is used
    // again.
    return Escape;
}

u32 Decode(model& M, bit_reader& B, u32 NewValueRange) {
    u32 value = DecodeSymbol(M, B);
    if (value != Escape) {
        return value;
    }
    if (NewValueRange == 0) {
        B.Failed = true;
        return 0;
    }
    value = B.GetValue(NewValueRange);
    M.Symbols[M.Unique] = u16(value);
    return value;
}

// ---- chunk headers and LZ state -------------------------------------------
using chunk_header = kompa_chunk_header;

struct lz_state {
    chunk_header Header;
    u32 LowOffsetCount;
    u32 Decoded;
    u32 PreviousLength;
    model Literal;
    model Lengths[LengthModelCount];
    model LowOffset;
    model HighOffset;
};

// The whole working memory of one section decode: the state and the slots of
// every model at the largest limits the format allows.
struct working_memory {
    lz_state State;
    u16 LiteralSlots[2][MaximumLiteralCount + 1];
    u16 LengthSlots[LengthModelCount][2][MaximumLengthCount + 1];
    u16 LowSlots[2][5];
    u16 HighSlots[2][MaximumHighOffsetCount + 1];
    u16 LiteralGroups[GroupCount(MaximumLiteralCount)];
    u16 LengthGroups[LengthModelCount][GroupCount(MaximumLengthCount)];
    u16 LowGroups[GroupCount(4)];
    u16 HighGroups[GroupCount(MaximumHighOffsetCount)];
};

void OpenChunk(working_memory& W, const chunk_header& Header) {
    lz_state& S = W.State;
    S.Header = Header;
    // The low part is the lowest two bits of the distance minus one; a limit of 3 allows only 0 to
    // 2, so three values are enough.
    S.LowOffsetCount = std::min<u32>(Header.OffsetLimit, 4);
    S.Decoded = 0;
    S.PreviousLength = 0;
    OpenModel(S.Literal, Header.LiteralCount, W.LiteralSlots[0], W.LiteralSlots[1], W.LiteralGroups);
    for (u32 i = 0; i < LengthModelCount; ++i) {
        OpenModel(S.Lengths[i], KompaLengthLimit(Header, i), W.LengthSlots[i][0], W.LengthSlots[i][1],
                  W.LengthGroups[i]);
    }
    OpenModel(S.LowOffset, S.LowOffsetCount, W.LowSlots[0], W.LowSlots[1], W.LowGroups);
    OpenModel(S.HighOffset, Header.HighOffsetCount, W.HighSlots[0], W.HighSlots[1], W.HighGroups);
}

bool DecodeChunk(working_memory& W, bit_reader& B, u8* Out, u32 Position, u32 End) {
    lz_state& S = W.State;
    // A token starts with a length symbol, coded by the model that belongs to the previous length
    // symbol; 0 announces a literal, anything else a match.
    while (Position < End) {
        u32 length = Decode(S.Lengths[S.PreviousLength], B, LengthAlphabet);
        if (B.Failed) {
            break;
        }
        S.PreviousLength = length;
        if (length == 0) {
            u32 literal = Decode(S.Literal, B, S.Header.LiteralRange);
            if (B.Failed) {
                break;
            }
            Out[Position++] = u8(literal);
            ++S.Decoded;
        } else {
            u32 n = KompaMatchLength(length);
            u32 low = Decode(S.LowOffset, B, S.LowOffsetCount);
            // The high part's range grows with the bytes decoded in this chunk: after 10 bytes
            // under a larger limit it is 10 / 4 + 1 = 3. The encoder must arrive at the same
            // number for the same token.
            u32 high = B.Failed ? 0 : Decode(S.HighOffset, B, std::min(S.Header.OffsetLimit, S.Decoded) / 4 + 1);
            if (B.Failed) {
                break;
            }
            // Low 2 and high 5 make distance 5 * 4 + 2 + 1 = 23. The copy's result decides whether
            // decoding goes on, so Position and Decoded advance only after it succeeds.
            if (!CopyKompaMatch(Format, Out, Position, End, u64(high) * 4 + low + 1, n)) {
                return false;
            }
            Position += n;
            S.Decoded += n;
        }
        if (B.Exhausted()) {
            LogKompaStreamEnded(Format, Position, End);
            return false;
        }
    }
    if (B.Failed) {
        LogKompaStreamDamaged(Format, Position, End);
        return false;
    }
    return true;
}

struct working_memory_deleter {
    void operator()(working_memory* W) const { MarrowDeallocate(W); }
};

// No constructor runs on the block: OpenChunk has to fill in what a chunk's decoding reads.
std::unique_ptr<working_memory, working_memory_deleter> AllocateWorkingMemory() {
    auto* memory = static_cast<working_memory*>(MarrowAllocateAligned(alignof(working_memory), sizeof(working_memory)));
    if (!memory) {
        LogKompaAllocationFailed(Format, sizeof(working_memory));
    }
    return std::unique_ptr<working_memory, working_memory_deleter>(memory);
}

bool Decompress(bool Reversed, s32 CompressedBytesSize, const void* CompressedBytes, u32 ChunkCount,
                const s32* Ends, s32 DecompressedBytesSize, void* DecompressedBytes) {
    chunk_header headers[3];
    if (!ReadKompaSection(Format, Reversed, CompressedBytesSize, CompressedBytes, ChunkCount, Ends,
                          DecompressedBytesSize, DecompressedBytes, headers)) {
        return false;
    }
    const u32 headerBytes = ChunkCount * HeaderBytes;
    const u8* stored = static_cast<const u8*>(CompressedBytes);
    auto memory = AllocateWorkingMemory();
    if (!memory) {
        return false;
    }
    bit_reader bits;
    // One reader serves all chunks, since the encoder flushes only once, after the last. The
    // unsigned subtraction relies on ReadKompaSection having accepted the sizes first.
    bits.Start(stored + headerBytes, u32(CompressedBytesSize) - headerBytes, Reversed);
    u8* out = static_cast<u8*>(DecompressedBytes);
    u32 position = 0;
    for (u32 c = 0; c < ChunkCount; ++c) {
        OpenChunk(*memory, headers[c]);
        // Ends are offsets from the start of the block, so a chunk begins where the previous one
        // ended.
        if (!DecodeChunk(*memory, bits, out, position, u32(Ends[c]))) {
            return false;
        }
        position = u32(Ends[c]);
    }
    return true;
}

// ---- encoder ---------------------------------------------------------------
struct bit_writer {
    std::vector<u32> Words;
    u32 Current = 0;
    u32 Used = 0;

    void Put(u32 Bit) {
        Current |= Bit << Used;
        if (++Used == 32) {
            Words.push_back(Current);
            Current = 0;
            Used = 0;
        }
    }
    void Finish() {
        if (Used) {
            Words.push_back(Current);
            Current = 0;
            Used = 0;
        }
    }
};

struct arith_encoder {
    u32 High = 0x7FFFFFFF;
    u32 Low = 0;
    u32 Pending = 0;
    bit_writer Writer;

    void Emit(u32 Bit) {
        // Pending underflow bits are the opposite of the bit that settles them: Pending 2 and bit
        // 1 write 1, 0, 0.
        Writer.Put(Bit);
        for (; Pending; --Pending) {
            Writer.Put(Bit ^ 1);
        }
    }
    // The bounds move exactly as in bit_reader::Remove, only one bit at a time.
    void Encode(u32 Start, u32 Width, u32 Total) {
        u64 r = u64(High) - Low + 1;
        High = u32(Low + r * (Start + Width) / Total - 1);
        Low = u32(Low + r * Start / Total);
        while (((High ^ Low) & 0x40000000) == 0) {
            Emit((High >> 30) & 1);
            High = ((High << 1) | 1) & 0x7FFFFFFF;
            Low = (Low << 1) & 0x7FFFFFFF;
        }
        while ((Low & 0x20000000) && !(High & 0x20000000)) {
            ++Pending;
            High = ((High << 1) | 0x40000001) & 0x7FFFFFFF;
            Low = (Low << 1) & 0x3FFFFFFE;
        }
    }
    // Two bits settle the value; the decoder reads 29 more, stored as zeros so
    // that it never needs the spare word.
    void Flush() {
        // The added pending bit supplies the second of the two bits. With Low below 0x20000000 the
        // bits 0, 1 make code 0x20000000; otherwise 1, 0 make 0x40000000. Either lies between Low
        // and High.
        ++Pending;
        Emit((Low >> 29) & 1);
        for (u32 i = 0; i < 29; ++i) {
            Writer.Put(0);
        }
        Writer.Finish();
    }
};

// M points into these vectors, so they must keep their size after Open, and a copy of the object
// would still point at the original's arrays.
struct encoder_model {
    model M{};
    std::vector<u16> Symbols;
    std::vector<u16> Counts;
    std::vector<u16> Groups;
    std::vector<u32> SlotOf;  // value -> slot, 0 when the value has none

    void Open(u32 Limit, u32 ValueRange) {
        Symbols.assign(Limit + 1, 0);
        Counts.assign(Limit + 1, 0);
        Groups.assign(GroupCount(Limit), 0);
        SlotOf.assign(std::max<u32>(ValueRange, 1), 0);
        OpenModel(M, Limit, Symbols.data(), Counts.data(), Groups.data());
    }
    // Returns false for a value outside the map, for a new value out of range and for a slot
    // without a count, which includes the escape once the model is full. Nothing has been coded
    // for the value at that point.
    bool Encode(arith_encoder& E, u32 Value, u32 NewValueRange) {
        if (M.BucketTotals[15] >= RescaleTotal) {
            RescaleKeepingSlotMap(M, SlotOf, Rescale);
        }
        if (Value >= SlotOf.size()) {
            return false;
        }
        u32 slot = SlotOf[Value];
        u32 count = M.Counts[slot];
        if (count == 0 || (slot == 0 && (M.Unique >= M.MaxSymbols || Value >= NewValueRange))) {
            return false;
        }
        u32 total = M.BucketTotals[15];
        // The start is summed from the live counts, so it must be taken before the increment.
        u32 start = SlotStart(M, slot);
        QuickIncrementCounts(M, slot, 1);
        E.Encode(start, count, total);
        if (slot == 0) {
            AddNewSlot(M);
            M.Symbols[M.Unique] = u16(Value);
            SlotOf[Value] = M.Unique;
            E.Encode(Value, 1, NewValueRange);
        }
        return true;
    }
};

struct encoder_state {
    encoder_model Literal;
    encoder_model Lengths[LengthModelCount];
    encoder_model LowOffset;
    encoder_model HighOffset;
};

// Counts distinct literals and high parts, so those model limits are exactly what the chunk needs
// and the escape disappears once the last new value has come. OffsetLimit becomes the largest
// distance used.
chunk_header HeaderForTokens(const std::vector<kompa_token>& Tokens) {
    chunk_header header{};
    header.LiteralRange = LiteralRangeLimit;
    std::vector<bool> literals(256), highs(EncoderOffsetLimit / 4 + 1);
    kompa_length_census lengths;
    u32 previous = 0;
    for (const kompa_token& token : Tokens) {
        lengths.Note(previous, token.LengthSymbol, &header);
        previous = token.LengthSymbol;
        if (token.LengthSymbol == 0) {
            header.LiteralCount += !literals[token.Literal];
            literals[token.Literal] = true;
        } else {
            u32 high = (token.Distance - 1) >> 2;
            header.HighOffsetCount += !highs[high];
            highs[high] = true;
            header.OffsetLimit = std::max(header.OffsetLimit, token.Distance);
        }
    }
    return header;
}

// Mirrors OpenChunk and DecodeChunk: the same limits, the same order of parts, and decoded grows
// as S.Decoded does there, so both sides code new high parts over the same range.
bool EncodeChunk(encoder_state& S, arith_encoder& E, const chunk_header& Header,
                 const std::vector<kompa_token>& Tokens) {
    const u32 lowCount = std::min<u32>(Header.OffsetLimit, 4);
    S.Literal.Open(Header.LiteralCount, Header.LiteralRange);
    for (u32 i = 0; i < LengthModelCount; ++i) {
        S.Lengths[i].Open(KompaLengthLimit(Header, i), LengthAlphabet);
    }
    S.LowOffset.Open(lowCount, 4);
    S.HighOffset.Open(Header.HighOffsetCount, Header.OffsetLimit / 4 + 1);
    u32 previous = 0;
    u32 decoded = 0;
    for (const kompa_token& token : Tokens) {
        if (!S.Lengths[previous].Encode(E, token.LengthSymbol, LengthAlphabet)) {
            return false;
        }
        previous = token.LengthSymbol;
        if (token.LengthSymbol == 0) {
            if (!S.Literal.Encode(E, token.Literal, Header.LiteralRange)) {
                return false;
            }
            ++decoded;
        } else {
            u32 d = token.Distance - 1;
            if (!S.LowOffset.Encode(E, d & 3, lowCount) ||
                !S.HighOffset.Encode(E, d >> 2, std::min(Header.OffsetLimit, decoded) / 4 + 1)) {
                return false;
            }
            decoded += KompaMatchLength(token.LengthSymbol);
        }
    }
    return true;
}

bool Compress(bool Reversed, const u8* Bytes, s32 Size, u32 ChunkCount, const s32* Ends, std::vector<u8>* Result) {
    if (!Result) {
        return false;
    }
    auto state = std::make_unique<encoder_state>();
    // Shared by all chunks, whose symbols therefore form one stream with a single flush at the
    // end.
    arith_encoder encoder;
    std::vector<u8> headers;
    auto encodeChunk = [&](const std::vector<kompa_token>& Tokens, u32, chunk_header* Header) {
        *Header = HeaderForTokens(Tokens);
        return EncodeChunk(*state, encoder, *Header, Tokens);
    };
    if (!EncodeKompaChunks(Format, Reversed, Bytes, Size, ChunkCount, Ends, EncoderOffsetLimit, encodeChunk,
                           &headers)) {
        return false;
    }
    encoder.Flush();
    // Result is first touched here, after all chunks have succeeded, so a failed run leaves it as
    // it was.
    Result->assign(headers.begin(), headers.end());
    Result->resize(headers.size() + encoder.Writer.Words.size() * 4);
    for (std::size_t i = 0; i < encoder.Writer.Words.size(); ++i) {
        WriteKompaWord(Result->data() + headers.size() + 4 * i, encoder.Writer.Words[i], Reversed);
    }
    return true;
}

}  // namespace

bool Kompa0Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes, s32 Stop16Bit,
                      s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes) {
    const s32 ends[3] = {Stop16Bit, Stop8Bit, DecompressedBytesSize};
    return Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, 3, ends, DecompressedBytesSize,
                      DecompressedBytes);
}

bool Kompa0Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      s32 DecompressedBytesSize, void* DecompressedBytes) {
    const s32 ends[1] = {DecompressedBytesSize};
    return Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, 1, ends, DecompressedBytesSize,
                      DecompressedBytes);
}

bool Kompa0Compress(bool FileIsByteReversed, const u8* Bytes, s32 Size, s32 Stop16Bit, s32 Stop8Bit,
                    std::vector<u8>* Result) {
    const s32 ends[3] = {Stop16Bit, Stop8Bit, Size};
    return Compress(FileIsByteReversed, Bytes, Size, 3, ends, Result);
}

bool Kompa0CompressChunk(bool FileIsByteReversed, const u8* Bytes, s32 Size, std::vector<u8>* Result) {
    const s32 ends[1] = {Size};
    return Compress(FileIsByteReversed, Bytes, Size, 1, ends, Result);
}

std::size_t Kompa0WorkingMemorySize() { return sizeof(working_memory); }

u32 Kompa0BucketShift(u32 Slots) {
    model m{};
    CalcBestShift(m, Slots);
    return m.BucketShift;
}

}  // namespace marrow
