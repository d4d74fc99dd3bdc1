/*
 * Splits a chunk into literals and matches for an encoder. head holds the latest position for a
 * hash of three bytes and previous links a position to the older one with the same hash, so the
 * search runs from near to far. Every consumed position, inside a match as well, goes through
 * insert before the next search, and a found length is cut to one that a symbol can express.
 */
#include "animation_format/MarrowKompaParser.h"

#include <algorithm>

namespace marrow {
namespace {

constexpr u32 LongLengths[4] = {128, 192, 256, 512};
constexpr u32 MinimumMatch = 3;
constexpr u32 MaximumMatch = 512;
constexpr u32 HashBits = 15;
constexpr u32 ChainDepth = 48;

// Reads three bytes, so callers must have that many before End. The product's top 15 bits index
// head.
u32 Hash3(const u8* At) {
    u32 value = u32(At[0]) | u32(At[1]) << 8 | u32(At[2]) << 16;
    return (value * 2654435761u) >> (32 - HashBits);
}

// The longest length a symbol can express without exceeding Length.
u32 SymbolForLength(u32 Length) {
    for (u32 i = 4; i-- > 0;) {
        if (Length >= LongLengths[i]) {
            return 61 + i;
        }
    }
    // Lengths without a symbol round down: 100 gives min(100, 61) - 1 = 60, which is length 61,
    // and the other 39 bytes are parsed again.
    return std::min<u32>(Length, 61) - 1;
}

}  // namespace

u32 KompaMatchLength(u32 LengthSymbol) {
    if (LengthSymbol >= 1 && LengthSymbol <= 60) {
        return LengthSymbol + 1;
    }
    return LengthSymbol >= 61 && LengthSymbol <= 64 ? LongLengths[LengthSymbol - 61] : 0;
}

void ParseKompaChunk(const u8* Bytes, u32 Start, u32 End, u32 Window, std::vector<kompa_token>* Tokens) {
    Tokens->clear();
    if (End <= Start) {
        return;
    }
    const u32 size = End - Start;
    std::vector<s32> head(std::size_t(1) << HashBits, -1);
    // The chain links of the last Window + 1 positions only: a link is
    // followed only from a position within the window, whose slot no later
    // position has taken yet. Memory stays bounded by the window, not the
    // chunk.
    const u32 ring = std::min<u64>(size, u64(Window) + 1);
    std::vector<s32> previous(ring, -1);
    auto insert = [&](u32 Position) {
        if (Position + MinimumMatch <= End) {
            u32 h = Hash3(Bytes + Position);
            previous[(Position - Start) % ring] = head[h];
            head[h] = s32(Position - Start);
        }
    };
    u32 position = Start;
    while (position < End) {
        u32 bestLength = 0;
        u32 bestDistance = 0;
        const u32 limit = std::min(MaximumMatch, End - position);
        if (limit >= MinimumMatch) {
            s32 candidate = head[Hash3(Bytes + position)];
            for (u32 depth = 0; candidate >= 0 && depth < ChainDepth; ++depth) {
                u32 distance = position - (Start + u32(candidate));
                // Older links lie farther away, so the first one outside the window ends the
                // search.
                if (distance > Window) {
                    break;
                }
                const u8* a = Bytes + position;
                const u8* b = a - distance;
                u32 length = 0;
                // The source may run into the bytes being matched: distance 1 extends a run of one
                // byte.
                while (length < limit && a[length] == b[length]) {
                    ++length;
                }
                // Strictly longer, so among equal lengths the nearest wins.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == limit) {
                        break;
                    }
                }
                candidate = previous[u32(candidate) % ring];
            }
        }
        if (bestLength >= MinimumMatch) {
            u32 symbol = SymbolForLength(bestLength);
            u32 length = KompaMatchLength(symbol);
            Tokens->push_back(kompa_token{u16(symbol), 0, bestDistance});
            for (u32 i = 0; i < length; ++i) {
                insert(position + i);
            }
            position += length;
        } else {
            Tokens->push_back(kompa_token{0, Bytes[position], 0});
            insert(position);
            ++position;
        }
    }
}

}  // namespace marrow
