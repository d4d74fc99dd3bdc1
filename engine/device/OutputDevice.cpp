/*
 * Derives the picture's square-pixel size and refresh rate from the render mode and the console's
 * TV and aspect settings. The constructor fixes the rate and format once; width and height follow
 * a later settings change only when UpdateDimensions runs again.
 */
#include "engine/device/OutputDevice.h"

#include "platform/sc/SC.h"
#include "platform/vi/VI.h"

OutputDevice::OutputDevice(GXRenderModeObj* renderMode_) : renderMode(renderMode_) {
    refreshRate = 60;
    tvFormat = s32(VIGetTvFormat());
    if (tvFormat == s32(VI_PAL)) {
        // Progressive needs both the console setting and a cable that carries it; PAL otherwise
        // runs at 50 Hz.
        const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() == 1;
        refreshRate = progressive ? 60 : 50;
    }
    UpdateDimensions();
}

void OutputDevice::UpdateDimensions() {
    // A VI width of 686 at ratio 1.2 is 823.2, stored as 823.
    width = u32(float(renderMode->viWidth) * GetPixelRatio());
    height = renderMode->viHeight;
}

// Formats other than PAL take the 60 Hz formats' ratios.
float OutputDevice::GetPixelRatio() const {
    const bool wide = IsWideScreen();
    if (VIGetTvFormat() == VI_PAL) return wide ? 1.45f : 1.09f;
    return wide ? 1.2f : 0.9f;
}

bool OutputDevice::IsWideScreen() const { return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9; }

float OutputDevice::GetAspectRatio() const { return IsWideScreen() ? 16.0f / 9.0f : 4.0f / 3.0f; }
