#pragma once
// Sonder runtime stand-in: the 32-bit millisecond counter.
//
// It follows the host's steady clock until a test (or an offline mix) sets
// it; from then on it moves only when set again.
#include "platform/os/OSTypes.h"

u32 SDR_ms_count();
// The host's microsecond clock, 32 bits (it wraps).
u32 SDR_us_count();
// Fixes the counter at ms; SDR_ms_count_use_host() returns it to the clock.
void SDR_set_ms_count(u32 ms);
void SDR_ms_count_use_host();
