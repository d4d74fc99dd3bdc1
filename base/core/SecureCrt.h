#pragma once
// Shims under the secure run-time library's names, mapped onto the plain C
// library. Unlike their namesakes they need no handler; every output is
// bounded by its size argument.
//
// The wide-character pair uses a fixed, locale-independent multibyte form
// (UTF-8, at most three bytes for a 16-bit character), as the console's
// library did regardless of the host's locale.
#include <cwchar>

// vsscanf over the arguments: number of fields read, or EOF.
int sscanf_s(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// vsnprintf into buffer, bounded by size (the text is cut and terminated).
// Returns the number of characters stored, or a negative value on an
// encoding error.
int sprintf_s(char* buffer, unsigned long size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Converts src up to its NUL, at most maxBytes bytes and never more than
// dstSize - 1 (whole characters only); dst is always terminated when
// dstSize > 0. With dst null only counts. *converted receives the byte count
// without the NUL. Returns 0.
int wcstombs_s(unsigned long* converted, char* dst, unsigned long dstSize, const wchar_t* src,
               unsigned long maxBytes);

// Encodes one character into dst (at most size bytes); *length receives the
// byte count, or -1 when it does not fit (return value then nonzero).
int wctomb_s(int* length, char* dst, unsigned long size, wchar_t c);
