#pragma once
// Sonder runtime stand-in: text helpers and the last-error text.
//
// Numbers are formatted and read without the C locale, as on the console:
// the decimal point is always ".".
#include "platform/os/OSTypes.h"

// Longest text SDR_ftoa writes for a float's range, NUL included.
constexpr u32 SDR_FTOA_MAX = 64;

// value as printf "%f" writes it (six decimals) into dest (size bytes, NUL
// included); the length written, or 0 when it does not fit.
u32 SDR_ftoa(char* dest, u32 size, double value);

// A decimal number (optional sign, fraction and exponent) at text; *end (when
// given) is set past it, or to text when there is no number.
double SDR_strtod(const char* text, const char** end);

// snprintf into dest of size bytes; never writes past it. The length of the
// full text, or -1 when it did not fit (dest then holds the cut text).
s32 SDR_sprintf(char* dest, u32 size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Comparisons ignoring the case of ASCII letters only.
s32 SDR_stricmp(const char* a, const char* b);
s32 SDR_strnicmp(const char* a, const char* b, u32 count);

// The calling thread's last-error text (cut at 255 characters).
void SDR_set_error(const char* text);
const char* SDR_last_error();
