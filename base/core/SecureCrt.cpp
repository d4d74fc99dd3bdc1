/*
 * Wraps the C library's scanning and formatting, and converts wide characters without it. Both
 * conversion functions go through Encode, so they agree on each character's byte form and length.
 * No state is kept between calls.
 */
#include "base/core/SecureCrt.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Multibyte form of one character; returns its length (1..4).
int Encode(unsigned c, char out[4]) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        // U+00E9 gives 0xC3 0xA9: the top five bits go in the lead byte, the low six in the next.
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) return Encode(0xFFFD, out);  // not a character: the replacement mark
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

int sscanf_s(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsscanf(text, format, args);
    va_end(args);
    return n;
}

int sprintf_s(char* buffer, unsigned long size, const char* format, ...) {
    if (buffer == nullptr || size == 0) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return n;
    }
    // vsnprintf reports the full length, so a 20-character result with size 8 is returned as the 7
    // stored.
    return static_cast<unsigned long>(n) < size ? n : int(size - 1);
}

int wcstombs_s(unsigned long* converted, char* dst, unsigned long dstSize, const wchar_t* src,
               unsigned long maxBytes) {
    unsigned long limit = maxBytes;
    if (dst != nullptr) {
        if (dstSize == 0) {
            if (converted != nullptr) *converted = 0;
            return 0;
        }
        // One byte stays free for the terminator; when only counting, maxBytes alone is the limit.
        if (limit > dstSize - 1) limit = dstSize - 1;
    }
    unsigned long written = 0;
    if (src != nullptr) {
        for (const wchar_t* p = src; *p != 0; ++p) {
            char bytes[4];
            int n = Encode(unsigned(*p), bytes);
            // With a limit of 4, a 2-byte character followed by a 3-byte one stops here after 2
            // bytes, so no character is split.
            if (written + unsigned(n) > limit) break;
            if (dst != nullptr) {
                for (int i = 0; i < n; ++i) dst[written + i] = bytes[i];
            }
            written += unsigned(n);
        }
    }
    if (dst != nullptr) dst[written] = '\0';
    if (converted != nullptr) *converted = written;
    return 0;
}

int wctomb_s(int* length, char* dst, unsigned long size, wchar_t c) {
    char bytes[4];
    int n = Encode(unsigned(c), bytes);
    if (dst == nullptr || static_cast<unsigned long>(n) > size) {
        // A null dst is a length query and succeeds; too small a buffer gives -1 and is left
        // untouched.
        if (length != nullptr) *length = dst == nullptr ? n : -1;
        return dst == nullptr ? 0 : 1;
    }
    for (int i = 0; i < n; ++i) dst[i] = bytes[i];
    if (length != nullptr) *length = n;
    return 0;
}
