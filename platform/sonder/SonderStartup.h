#pragma once
// Sonder runtime stand-in: start-up, shut-down and the numbered preferences.
#include "platform/os/OSTypes.h"

constexpr s32 SDR_PREFERENCE_COUNT = 64;
// A stream's read-buffer bytes.
constexpr s32 SDR_STREAM_BUFFER_PREFERENCE = 50;

// 1: the runtime is up. Preferences set before it are kept.
s32 SDR_startup();
// Takes the runtime down and restores the default preferences.
void SDR_shutdown();
// Sets a preference; the previous value. Numbers outside 0..63 are ignored (0).
s32 SDR_set_preference(s32 number, s32 value);
// A preference's value; 0 for numbers outside 0..63.
s32 SDR_get_preference(s32 number);
