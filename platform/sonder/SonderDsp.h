#pragma once
// Sonder runtime stand-in: the platform's DSP filter library "DSP".
//
// Its one filter is a gain ramp, used by presets for fades. Properties:
//   "Target"          the level to reach (1.0 is unchanged);
//   "Ms"              how long the ramp takes from the level it has now;
//   "End at silence"  non-zero: the sample ends once the level reaches 0.
// Setting "Target" or "Ms" (in any order) starts a new ramp from the level
// reached, at the next frame the mixer renders. The
// level moves by a fixed step each output frame (Q30 fixed point), reaching
// the target exactly after round(Ms × 32.028) frames, so fades are bit-exact.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderProvider.h"

// Registers (up 1) or takes down (up 0) the library's "FLT sample filter".
s32 DSP_PRB_Main(HPROVIDER provider, s32 up);
