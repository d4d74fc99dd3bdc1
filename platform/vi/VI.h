#pragma once
// Video interface stand-in: TV format, retrace, frame buffers, black, gamma.
//
// The frame buffer shown is an external frame buffer (XFB) in the console's
// YUV 4:2:2 layout (per pixel pair the bytes Y0, Cb, Y1, Cr; rows of the
// render mode's width rounded up to 16, two bytes a pixel). VIFlush makes the
// frame buffer given to VISetNextFrameBuffer the shown one and presents it,
// converted to RGB, to the host window, to PNG files (--dump-frames) or nowhere.
//
// Retraces: with a window, a 60 Hz (50 Hz for interlaced PAL) clock. In
// headless runs (virtual time) there is no clock: each VIWaitForRetrace and
// each VIFlush that shows a new frame buffer is one retrace and advances the
// virtual time base by one field time, so nothing ever waits.
#include "platform/gx/GXEnum.h"
#include "platform/os/OSTypes.h"

// TV formats and scan modes; a TV mode is format * 4 + scan mode.
constexpr u32 VI_NTSC = 0;
constexpr u32 VI_PAL = 1;
constexpr u32 VI_MPAL = 2;
constexpr u32 VI_DEBUG = 3;
constexpr u32 VI_DEBUG_PAL = 4;
constexpr u32 VI_EURGB60 = 5;
constexpr u32 VI_INTERLACE = 0;
constexpr u32 VI_NON_INTERLACE = 1;
constexpr u32 VI_PROGRESSIVE = 2;
constexpr u32 VI_TVMODE(u32 format, u32 scan) { return format * 4 + scan; }
constexpr u32 VI_XFBMODE_SF = 0;
constexpr u32 VI_XFBMODE_DF = 1;
constexpr u32 VI_FIELD_BELOW = 0;
constexpr u32 VI_FIELD_ABOVE = 1;

// Gamma settings: the value is ten times the gamma (10 = 1.0).
constexpr u32 VI_GM_1_0 = 10;

using VIRetraceCallback = void (*)(u32 retraceCount);

void VIInit();
void VIConfigure(const GXRenderModeObj* rm);
void VIFlush();
void VISetNextFrameBuffer(void* fb);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
void VISetBlack(BOOL black);
u32 VIGetRetraceCount();
void VIWaitForRetrace();
u32 VIGetTvFormat();
u32 VIGetDTVStatus();   // 1 when a cable for progressive scan is connected
u32 VIGetScanMode();    // of the configured mode
u32 VIGetNextField();   // VI_FIELD_ABOVE or VI_FIELD_BELOW
void VISetGamma(u32 gamma);
BOOL VIEnableDimming(BOOL enable);  // returns the previous setting
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);

// Host additions.
// Converts a YUV 4:2:2 frame buffer (stride = width rounded up to 16, times 2)
// to RGB, 3 bytes a pixel.
void VIHostXfbToRGB(const u8* xfb, u32 width, u32 height, u8* rgb);
// The same pixels as words 0x00RRGGBB (the window's picture), rows pitch bytes apart.
void VIHostXfbToXRGB(const u8* xfb, u32 width, u32 height, u32* out, u32 pitch);
// In a window: shows the current frame buffer again when no new one has been
// flushed for a while (a modal screen draws into the shown buffer and never
// presents). Not counted as a presented frame, never dumped. VIInit installs
// it as the host window's refresh hook, so pumping the window runs it.
void VIHostRefreshWindow();
// Number of frames presented since VIInit (written as PNG when dumping): the
// host's clock of frames, the same whoever presents (the frame loop or a
// modal screen).
u32 VIHostPresentedFrames();
// Called on the presenting thread after each presented frame with the new
// count (VIFlush's lock released). Returns the previous hook; null removes it.
using VIHostPresentHook = void (*)(u32 presented);
VIHostPresentHook VIHostSetPresentHook(VIHostPresentHook hook);
// Test overrides (-1 = back to the default): the TV format (default from
// --tv) and the digital-TV cable status (default 1, connected).
void VIHostSetTvFormat(s32 format);
void VIHostSetDTVStatus(s32 status);
// A retrace counter to use instead of the real one (null: the real one).
using VIHostRetraceSource = u32 (*)();
void VIHostSetRetraceSource(VIHostRetraceSource source);
