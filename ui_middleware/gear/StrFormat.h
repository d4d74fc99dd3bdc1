#pragma once
// The middleware's printf-style formatter, over 8-bit and over 16-bit
// characters (the core's string unit). Conversions: % c s d i u o x X p
// f F g G, vectors "v" (dimension 2-4, then f or d) and matrices "m" (rows
// and columns 22, 33, 34 or 44, then f or d); flags - 0 + space # ';
// width and precision with *; length h, l (host long), ll. No locale.
// The result is cut to fit and terminated when size is not 0; the length of
// the complete result is returned, so a null buffer with size 0 measures.
#include <cstdarg>

namespace VeskGear {

class StrFormat {
public:
    static int snprintf(char* buffer, unsigned long size, const char* format, ...);
    static int vsnprintf(char* buffer, unsigned long size, const char* format, va_list args);
    static int snprintf(char16_t* buffer, unsigned long size, const char16_t* format, ...);
    static int vsnprintf(char16_t* buffer, unsigned long size, const char16_t* format, va_list args);
};

namespace Str::Private {

// Entry i: the single-precision value nearest to 10^i; from 39 on infinity.
extern const double g_powerMap[65];
// Entry i: the single-precision value nearest to 10^-(i + 1).
extern const double g_fractMap[65];
// Latin-1 upper-case map of the base library.
extern const unsigned char g_upperCaseMap[256];

// Decimal text of value with precision fraction digits (above 38 acts as
// 38): one unit of the place after the last is added, then the digits are
// cut off; trailing zeros are dropped down to one fraction digit. Writes at most
// size characters including the terminator; text that does not fit is left
// empty (or only the sign). Returns the characters written before the
// terminator.
template <typename T, typename C>
int FtoA(T value, C* buffer, int size, int precision);

}  // namespace Str::Private

namespace Private {

// The sub-format of vector and matrix conversions: count times
// "%" width "." precision "f" (fixed) or "g", blank-separated; width and
// precision by their low 8 bits. At most 127 characters and the terminator.
void GenStr(char* buffer, unsigned long width, unsigned long precision, unsigned char count, bool fixed);
void GenStr(char16_t* buffer, unsigned long width, unsigned long precision, unsigned char count, bool fixed);

}  // namespace Private
}  // namespace VeskGear
