#pragma once
// Applying sound presets to a sample and environment presets to the driver,
// and removing a sound preset again. A preset text is one bank definition:
// its first line names it, then property lines, ended by a terminating line
// ("="); a text that runs out first ends as if it had one.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"

s32 SDR_apply_raw_sound_preset(HSAMPLE sample, const char* presetText);
s32 SDR_unapply_raw_sound_preset(HSAMPLE sample, const char* presetText);
s32 SDR_apply_raw_environment_preset(HDIGDRIVER driver, const char* environmentText);
