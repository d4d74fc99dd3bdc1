#pragma once
// The demo disc's songs: 120 BPM at the mixer's 32,028 Hz, 16-bit stereo, a
// click on the first frame of each bar (every 2 s) over a soft note on every
// beat, so that bar-locked music can be seen and heard.
#include <vector>

#include "platform/os/OSTypes.h"

namespace demosong {

constexpr u32 kRate = 32028;
constexpr u32 kBarFrames = kRate * 2;  // four beats at 120 BPM
constexpr u32 kBeatFrames = kBarFrames / 4;
constexpr u32 kClickFrames = 320;  // 10 ms
constexpr s16 kClickPeak = 24000;

// Interleaved stereo frames; variant (0..2) picks the notes.
std::vector<s16> Make(u32 seconds, u32 variant);

}  // namespace demosong
