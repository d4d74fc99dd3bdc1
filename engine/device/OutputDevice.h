#pragma once
// Facts about the TV picture: its size in square pixels, refresh rate and format.
#include "platform/gx/GXEnum.h"
#include "platform/os/OSTypes.h"

class OutputDevice {
public:
    explicit OutputDevice(GXRenderModeObj* renderMode);

    // width = VI width x pixel ratio (truncated), height = VI height.
    void UpdateDimensions();
    // Read afresh from the TV format and the console's aspect setting.
    float GetPixelRatio() const;
    bool IsWideScreen() const;
    float GetAspectRatio() const;

    u32 GetWidth() const { return width; }
    u32 GetHeight() const { return height; }
    u32 GetRefreshRate() const { return refreshRate; }
    s32 GetTvFormat() const { return tvFormat; }
    GXRenderModeObj* GetRenderMode() const { return renderMode; }

private:
    GXRenderModeObj* renderMode;
    u32 width = 0;
    u32 height = 0;
    u32 refreshRate = 60;
    s32 tvFormat = 0;
};
