#pragma once
// Sonder runtime stand-in: where a driver's mix goes.
//
// In a window run the SDL audio device pulls the mix on its own thread (the
// mixing thread), with the counters on the host clock. Headless and offline
// runs have the null sink: nothing pulls, and the program's sound worker
// drives the mixer itself, one tick's milliseconds at a time
// (SDR_service_output), so no run waits on real time.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"

class SonderOutput {
public:
    virtual ~SonderOutput() = default;
    // True when the sink's own thread pulls the mix.
    virtual bool Pulls() const = 0;
    // Frames the worker mixed (sinks that pull are never given any).
    virtual void Write(const s16* frames, u32 count) = 0;
};

// Gets each block of stereo frames the worker mixes (offline tools).
using SDR_OUTPUT_CAPTURE = void (*)(const s16* frames, u32 count, void* user);

// Starts output: the SDL device when device is not 0, the run has a window
// and a device opens, else the null sink. 1 when a device pulls the mix.
s32 SDR_start_output(HDIGDRIVER d, s32 device);
// Stops output; a pulling device has finished its last pass on return. Do
// not hold the runtime lock when calling it.
void SDR_stop_output(HDIGDRIVER d);
// For the worker's tick: when nothing pulls, mixes ms milliseconds (32,028
// frames a second, exactly, across calls) and hands them to the sink and the
// capture. The frames mixed (0 when a device pulls).
u32 SDR_service_output(HDIGDRIVER d, u32 ms);
void SDR_set_output_capture(HDIGDRIVER d, SDR_OUTPUT_CAPTURE capture, void* user);
