#include "workout/events/EventType.h"

#include <cstring>

EventType::EventType(const char* name) : id(CalculateHashValue(name)), name(name) {}

u32 EventType::CalculateHashValue(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    constexpr u32 modulus = 65521;
    // 5552 is the longest run whose sums cannot overflow before the reduction.
    constexpr size_t blockLength = 5552;
    u32 a = 0;
    u32 b = 0;
    size_t remaining = std::strlen(name);
    const char* p = name;
    while (remaining > 0) {
        size_t block = remaining < blockLength ? remaining : blockLength;
        remaining -= block;
        for (; block > 0; --block, ++p) {
            s32 c = static_cast<s8>(*p);
            // Only ASCII is case-folded; tolower of a negative value is undefined.
            if (c >= 'A' && c <= 'Z') {
                c += 'a' - 'A';
            }
            a += static_cast<u32>(c);
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    return (b << 16) | a;
}
