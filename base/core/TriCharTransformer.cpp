#include "base/core/TriCharTransformer.h"

bool TriCharTransformer::IsTriCharEncoded(const char* text) {
    if (text == nullptr) return false;
    // Stops at the first byte without the high bit, so a short text (whose
    // NUL has it clear) is never read past its end.
    for (int i = 0; i < 3; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) == 0) return false;
    }
    return true;
}

unsigned int TriCharTransformer::GetAsU32(const char* text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    return (b[0] & 0x03u) << 14 | (b[1] & 0x7Fu) << 7 | (b[2] & 0x7Fu);
}
