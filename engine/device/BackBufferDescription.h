#pragma once
// Description of the back buffer: filled by the frame from the settings,
// completed (width, height) by RenderDevice::Init.
#include "platform/os/OSTypes.h"

struct BackBufferDescription {
    u32 width = 0;         // 0 from the frame: the device sets the frame-buffer width
    u32 height = 0;        // 0 from the frame: the device sets the EFB height
    u32 format = 6;        // texture-format code of the copied-out picture: 6 RGBA8, 4 RGB565
    u32 antiAliasing = 0;  // 0 none, 1 two-sample; carried, not acted on
    bool vSync = false;    // wait for a new retrace before each present
};
