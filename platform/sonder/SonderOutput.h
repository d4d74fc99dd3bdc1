#pragma once
// Sonder runtime stand-in: where a driver's mix goes.
//
// With a device, the driver's mix is what the audio output pulls
// (platform/audio): an SDL device's thread in a window run, the presented
// frames' one-millisecond steps headless (with the counters on that clock).
// Without one (offline tools, tests) nothing pulls and the worker drives the
// mixer itself, one tick's milliseconds at a time (SDR_service_output).
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderSample.h"

// Gets each block of stereo frames the worker mixes (offline tools).
using SDR_OUTPUT_CAPTURE = void (*)(const s16* frames, u32 count, void* user);

// Starts output: the audio output pulls the driver's mix when device is not
// 0 (1 returned), else the worker services it (0 returned). One driver is
// pulled at a time; a later one takes the output over.
s32 SDR_start_output(HDIGDRIVER d, s32 device);
// Stops output; a pull in progress has finished on return. Do not hold the
// runtime lock when calling it.
void SDR_stop_output(HDIGDRIVER d);
// For the worker's tick: when nothing pulls, mixes ms milliseconds (32,028
// frames a second, exactly, across calls) and hands them to the capture.
// The frames mixed (0 when the audio output pulls).
u32 SDR_service_output(HDIGDRIVER d, u32 ms);
void SDR_set_output_capture(HDIGDRIVER d, SDR_OUTPUT_CAPTURE capture, void* user);
