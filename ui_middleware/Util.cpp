/*
 * Converts strings in two passes, one to count up to the terminator and one to copy into a new
 * buffer of n + 1 characters.
 */
#include "ui_middleware/Util.h"

#include <cstdint>

#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/gear/OutOfMemory.h"

namespace vesk {

namespace {

template <typename T>
T* NewText(unsigned long characters) {
    // Dividing first keeps the byte count within 32 bits without overflowing.
    if (characters > UINT32_MAX / sizeof(T)) VeskGear::Private::OutOfMemory(characters);
    unsigned long bytes = characters * sizeof(T);
    return static_cast<T*>(VeskGear::Private::Checked(MemAllocStub::AllocAligned(bytes, 8, nullptr, nullptr, 0), bytes));
}

}  // namespace

char* Util::ToAnsi(const char16_t* text, unsigned long& length) {
    length = 0;
    if (text == nullptr) return nullptr;
    unsigned long n = 0;
    while (text[n] != 0) ++n;
    char* out = NewText<char>(n + 1);
    unsigned long i = 0;
    // The units 0x41, 0x100, 0x42 give "A", since 0x100 has a low byte of 0, while length still
    // reports 4.
    for (; i < n && (text[i] & 0xFF) != 0; ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    out[i] = 0;
    length = n + 1;
    return out;
}

char16_t* Util::ToUnicode(const char* text, unsigned long& length) {
    length = 0;
    if (text == nullptr) return nullptr;
    unsigned long n = 0;
    while (text[n] != 0) ++n;
    char16_t* out = NewText<char16_t>(n + 1);
    // Going through unsigned char makes 0xE9 the unit 0x00E9 even where char is signed.
    for (unsigned long i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    out[n] = 0;
    length = n + 1;
    return out;
}

}  // namespace vesk
