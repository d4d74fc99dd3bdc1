#pragma once
// What a render target is created with: the library's copy format (how the
// EFB region is written into the target's storage) and a flag word.
#include "platform/os/OSTypes.h"

// The graphics library's copy format numbers. The 32 and up formats copy one
// or two channels; numbers not named here pass through unchanged.
enum RenderTargetFormat : u32 {
    RENDER_TARGET_FORMAT_I4 = 0,
    RENDER_TARGET_FORMAT_I8 = 1,
    RENDER_TARGET_FORMAT_IA4 = 2,
    RENDER_TARGET_FORMAT_IA8 = 3,
    RENDER_TARGET_FORMAT_RGB565 = 4,
    RENDER_TARGET_FORMAT_RGB5A3 = 5,
    RENDER_TARGET_FORMAT_RGBA8 = 6,
    RENDER_TARGET_FORMAT_R4 = 32,  // read as 4-bit intensity
    RENDER_TARGET_FORMAT_RA4 = 34,
    RENDER_TARGET_FORMAT_RA8 = 35,
    RENDER_TARGET_FORMAT_A8 = 39,
    RENDER_TARGET_FORMAT_R8 = 40,
    RENDER_TARGET_FORMAT_G8 = 41,
    RENDER_TARGET_FORMAT_B8 = 42,
    RENDER_TARGET_FORMAT_RG8 = 43,
    RENDER_TARGET_FORMAT_GB8 = 44,
};

// Accepted and stored nowhere: it has no effect on this platform.
enum RenderTargetFlag : u32 { RENDER_TARGET_FLAG_NONE = 0 };
