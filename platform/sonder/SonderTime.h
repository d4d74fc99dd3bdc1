#pragma once
// Sonder runtime stand-in: the 32-bit millisecond and microsecond counters.
//
// They follow the host's steady clock from their first use (0 then) in a
// window run and the audio output's stepped clock headless (platform/audio),
// until a test (or an offline mix) sets them; from then on they move only
// when set again or when the mixer renders frames (32,028 of them a second,
// exactly).
#include "platform/os/OSTypes.h"

u32 SDR_ms_count();
// Microseconds, 32 bits (it wraps).
u32 SDR_us_count();
// Fixes the counters at ms (and ms × 1000 µs); SDR_ms_count_use_host()
// returns them to the clock.
void SDR_set_ms_count(u32 ms);
void SDR_ms_count_use_host();
// Called by the mixer: moves fixed counters on by the frames rendered.
void SDR_advance_mixed_frames(u32 frames);
