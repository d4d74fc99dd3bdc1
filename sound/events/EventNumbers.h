#pragma once
// Length-reporting number parsers shared by the event-step reader and the
// bank reader. Both read as far as the text looks like a number and report
// how many characters they took; neither validates or fails.
#include "platform/os/OSTypes.h"

// Integer at p: optional sign, then decimal digits (hex 0) or hexadecimal
// digits without a prefix (hex nonzero). 32-bit unsigned arithmetic that
// wraps; *consumed (when given) counts the sign too.
s32 atoi_with_len(const char* p, s32 hex, s32* consumed);

// Decimal number at p with optional sign, fraction and exponent, summed from
// a power-of-ten table in double precision; magnitudes past the table give
// 3.40282e38, powers below 1e-39 add nothing.
float atof_with_len(const char* p, s32* consumed);
