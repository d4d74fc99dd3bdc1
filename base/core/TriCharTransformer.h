#pragma once
// Packing of 16-bit characters into three bytes with the high bit set:
// 0x80 | v >> 14, 0x80 | (v >> 7 & 0x7F), 0x80 | (v & 0x7F).

class TriCharTransformer {
public:
    // True when text is not null and its first three bytes have the high bit set.
    static bool IsTriCharEncoded(const char* text);
    // The character packed in the first three bytes (which must exist).
    static unsigned int GetAsU32(const char* text);
};
