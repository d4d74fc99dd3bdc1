/*
 * Turns doubles into text and back with std::to_chars and std::from_chars, compares strings with
 * ASCII case folded, and keeps an error text per thread. The functions share no state apart from
 * that error buffer. Output goes into the caller's buffer, and a result that does not fit shows in
 * the return value.
 */
#include "platform/sonder/SonderText.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

u32 SDR_ftoa(char* dest, u32 size, double value) {
    if (dest == nullptr || size == 0) return 0;
    char text[400];  // the longest double in %f is 317 characters
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    const u32 length = result.ec == std::errc() ? u32(result.ptr - text) : 0;
    // The NUL needs a byte too: 1.5 becomes "1.500000", 8 characters, so size must be at least 9.
    if (length == 0 || length >= size) {
        dest[0] = 0;
        return 0;
    }
    std::memcpy(dest, text, length);
    dest[length] = 0;
    return length;
}

double SDR_strtod(const char* text, const char** end) {
    if (end) *end = text;
    if (text == nullptr) return 0.0;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double value = 0.0;
    // from_chars takes no sign of its own before a '+'; the sign was taken above.
    const auto result = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    // Without a number, as in "-abc", end stays at text, before the sign already skipped.
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (end) *end = result.ptr;
    return negative ? -value : value;
}

s32 SDR_sprintf(char* dest, u32 size, const char* format, ...) {
    if (dest == nullptr || size == 0) return -1;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(dest, size, format, args);
    va_end(args);
    if (length < 0 || u32(length) >= size) return -1;
    return length;
}

namespace {

int Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

s32 SDR_stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = Lower(static_cast<unsigned char>(*a));
        const int cb = Lower(static_cast<unsigned char>(*b));
        // Equal and zero means both strings ended together; "ab" against "ABC" gives 0 - 99 = -99.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

s32 SDR_strnicmp(const char* a, const char* b, u32 count) {
    for (; count; --count, ++a, ++b) {
        const int ca = Lower(static_cast<unsigned char>(*a));
        const int cb = Lower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

namespace {
// Zero-filled for each new thread, so a thread that has set no error reads an empty text.
thread_local char t_LastError[256];
}

void SDR_set_error(const char* text) {
    if (text == nullptr) text = "";
    std::strncpy(t_LastError, text, sizeof t_LastError - 1);
    t_LastError[sizeof t_LastError - 1] = 0;
}

// The pointer leads into the thread's own buffer, which its next SDR_set_error overwrites.
const char* SDR_last_error() { return t_LastError; }
