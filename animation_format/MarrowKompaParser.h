#pragma once
// The LZ77 parse shared by our Kompa0 and Kompa1 encoders: a greedy
// hash-chain matcher whose matches stay inside one chunk, so every token can
// be decoded from the chunk's own bytes.
#include <vector>

#include "platform/os/OSTypes.h"

namespace marrow {

struct kompa_token {
    u16 LengthSymbol;  // 0: a literal; 1-60: length symbol + 1; 61-64: 128, 192, 256, 512
    u8 Literal;
    u32 Distance;      // matches: 1 = the previous byte
};

// Match length of a length symbol (1-64); 0 for anything else.
u32 KompaMatchLength(u32 LengthSymbol);

// Parses Bytes[Start, End); no distance exceeds Window or the bytes of the
// chunk before the match.
void ParseKompaChunk(const u8* Bytes, u32 Start, u32 End, u32 Window, std::vector<kompa_token>* Tokens);

}  // namespace marrow
