#pragma once
// Sonder runtime stand-in: sample filters. A filter is a provider library
// whose "FLT sample filter" interface has a "Name" attribute and these four
// functions; the mixer runs the filters of a sample's stages 1-8 in order on
// the sample's rendered stereo frames, before they are summed.
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderProvider.h"

// A filter instance for one sample stage at the output rate.
using FLT_SAMPLE_OPEN = void* (*)(u32 rate);
using FLT_SAMPLE_CLOSE = void (*)(void* state);
// Sets a property the sample's presets name.
using FLT_SAMPLE_PROPERTY = void (*)(void* state, const char* name, f32 value);
// Works on frames of interleaved stereo in place; 0 when the sample should
// end after them (the filter made it silent for good).
using FLT_SAMPLE_PROCESS = s32 (*)(void* state, s32* stereo, u32 frames);

struct FLT_SAMPLE_FUNCTIONS {
    FLT_SAMPLE_OPEN open = nullptr;
    FLT_SAMPLE_CLOSE close = nullptr;
    FLT_SAMPLE_PROPERTY property = nullptr;
    FLT_SAMPLE_PROCESS process = nullptr;
};

// The four functions of a filter provider; 0 when it lacks one (a filter
// known only by name then passes the sound on unchanged).
s32 FLT_find_sample_functions(HPROVIDER provider, FLT_SAMPLE_FUNCTIONS* out);
