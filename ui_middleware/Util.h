#pragma once
// Conversions between the core's 16-bit strings and 8-bit C strings. Each
// returns a new terminated string from the allocation hook (alignment 8, no
// player; free it with MemAllocStub::Free) and sets length to the counted
// characters plus the terminator. A null text gives null and length 0.

namespace vesk {

class Util {
public:
    // Keeps each unit's low byte; the first unit whose low byte is 0 ends the text.
    static char* ToAnsi(const char16_t* text, unsigned long& length);
    // Each byte becomes the unit of the same value (no sign extension).
    static char16_t* ToUnicode(const char* text, unsigned long& length);
};

}  // namespace vesk
