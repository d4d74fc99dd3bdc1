#pragma once
// The framework's printf engine. Beyond the C conversions it accepts the size
// prefixes "I32", "I64", "ll" and, with extended conversions on, keywords
// that print the math types: %VEC2 %VEC3 %VEC4 %IVEC2 %IVEC3 %IVEC4 %QUAT
// %COL %FRECT %IRECT %MAT3 %MAT4 (each takes a pointer to the value) and
// %FOURCC (takes the 32-bit value). %S and %ls take 16-bit (char16_t) text.
//
// Output is always NUL-terminated within `size` bytes (when size > 0); the
// return value counts every character the call produced, including those of
// the conversion at which it ran out of space.
#include <cstdarg>

#include "platform/os/OSTypes.h"

// Extended conversions off. The int size keeps this distinct from the C
// library's snprintf(char*, size_t, ...).
int snprintf(char* buffer, int size, const char* format, ...);
// Extended conversions on.
int xsnprintf(char* buffer, int size, const char* format, ...);
int xvsnprintf(char* buffer, int size, const char* format, va_list arguments);
// Engine entry with the extended switch explicit.
int VSprintf(char* buffer, int size, const char* format, va_list arguments, bool extended);

// Size code of the prefix beginning with c (next points behind c):
// 0 "h", 1 "l", 2 "ll", 3 "I", 4 "I32", 5 "I64", 6 none. skip receives the
// number of further format characters the prefix occupies.
int GetMsSizeSpecifier(char c, const char* next, int& skip);
