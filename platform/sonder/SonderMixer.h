#pragma once
// Sonder runtime stand-in: the mixer. One pass renders every playing sample
// and stream of a driver into 32,028 Hz 16-bit stereo: delay, start position,
// rate (32.32 phase, linear interpolation), loops, the sample's volume levels
// and 5.1 volume and left/right pan, its stage filters, the fades of a pause
// and a resume, the master volume (a change ramps over SDR_DECLICK_FRAMES),
// clamping. Streams decode here, on the mixing thread. It is integer
// arithmetic after the gains, so runs are bit-exact. Each pass holds the
// runtime lock and counts as background for the trace.
//
// 3D, reverb, occlusion, exclusion, obstruction, low-pass and channel matrix
// are kept only, not rendered.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"

constexpr u32 SDR_MIX_RATE = 32028;

// Renders frames stereo frames (interleaved) into out; fixed (offline)
// counters move on by them.
void SDR_mix(HDIGDRIVER d, s16* out, u32 frames);
// Loop turns the mixer has taken since the program started: a turn back to a
// loop's start, or one jump over many turns (a start position far past the
// loop's end costs two, not one per loop length).
u64 SDR_mix_loop_turns();
