#pragma once
// The console's USB camera library, over a synthetic camera.
//
// Two ports (0, 1), nothing attached until the host plugs a device in. Every
// call takes the library's one lock, so a probing thread and a reading thread
// may overlap. An opened device streams 320 x 240 YUY2 frames at 30 per
// second of OSGetTime: frame k is due k/30 s after the open, the first at once.
#include "platform/os/OSTypes.h"

constexpr s32 CAM_ERR_NONE = 0;
constexpr s32 CAM_VEN_ERROR_FIRMWARE_VERSION = -2;
constexpr s32 CAM_VEN_ERROR_BUSY = -4;
constexpr s32 CAM_ERR_NO_DEVICE = -6;
constexpr s32 CAM_ERR_INVALID_PARAM = -7;
constexpr s32 CAM_ERR_NOMEM = -8;
constexpr s32 CAM_ERR_ALREADY_INITIALIZED = -9;
constexpr s32 CAM_ERR_NOT_YET_INITIALIZED = -10;
constexpr s32 CAM_ERR_ALREADY_OPENED = -11;
constexpr s32 CAM_ERR_BUFFER_TOO_SMALL = -12;
constexpr s32 CAM_ERR_NOT_SUPPORTED = -13;
constexpr s32 CAM_ERR_NO_BUFFER = -14;
constexpr s32 CAM_ERR_ALREADY_CLOSING = -15;

constexpr s32 CAM_PORT_COUNT = 2;
constexpr u16 CAM_SUPPORTED_VENDOR = 0x057E;
constexpr u16 CAM_SUPPORTED_PRODUCT = 0x030A;
constexpr u32 CAM_FRAME_WIDTH = 320;
constexpr u32 CAM_FRAME_HEIGHT = 240;
constexpr u32 CAM_FRAME_BYTES = CAM_FRAME_WIDTH * CAM_FRAME_HEIGHT * 2;  // 153,600

using CAMAllocFunc = void* (*)(u32 size, u32 alignment);
using CAMFreeFunc = void (*)(void* block);

// Filled by CAMProbe.
struct CAMDeviceDescription {
    u16 vendorId;
    u16 productId;
    u8 interfaceClass;  // 14, video
    u8 pad[3];
};

// Given to CAMOpen; frameSize is filled by the library.
struct CAMFormat {
    u8 kind;        // 1 uncompressed YUY2 (the only one)
    u8 resolution;  // 2 320 x 240 (the only one)
    u8 rate;        // 1 30 per second (the only one)
    u8 pad;
    u8 buffering;   // 1 two buffers, 2 three buffers
    u8 pad2[3];
    u32 frameSize;
};

// 0, or the status of a hook set by CAMHostFailInit; -9 while initialised.
s32 CAMInit(CAMAllocFunc alloc, CAMFreeFunc free);
// 0 and the description while a device is attached on port; -6 otherwise.
s32 CAMProbe(s32 port, CAMDeviceDescription* description);
// A handle >= 0 once streaming; -6 no device, -11 already open, -13 a format
// other than the above, -8 the allocator failed.
s32 CAMOpen(s32 port, CAMFormat* format);
// Copies the oldest unread due frame and sets *size to its length; *size 0
// when none is due; -6 once the device is gone; -12 (nothing written) when
// *size is below a frame.
s32 CAMRead(s32 handle, void* buffer, u32* size);
s32 CAMClose(s32 handle);
// Closes what is open and releases the library.
s32 CAMShutdown();

// ---- Host side --------------------------------------------------------------

// Plugs a device into port (0 or 1); by default the supported camera.
void CAMHostAttach(s32 port, u16 vendor = CAM_SUPPORTED_VENDOR, u16 product = CAM_SUPPORTED_PRODUCT);
void CAMHostUnplug(s32 port);
// The status CAMInit returns from now on (0: succeeds).
void CAMHostFailInit(s32 status);
// Fills out (153,600 bytes) with frame k; null restores the colour bars.
using CAMHostFrameSource = void (*)(u32 k, u8* out);
void CAMHostSetFrameSource(CAMHostFrameSource source);
// The colour bars: eight bars 40 pixels wide moving 2 pixels left a frame.
void CAMHostColourBars(u32 k, u8* out);
// Probes made since the last reset, and the last one's OSGetTime.
u32 CAMHostProbeCount();
s64 CAMHostLastProbeTime();
// Frames handed out by CAMRead since the last reset.
u32 CAMHostReadCount();
// Unplugs everything, drops the hooks and the counts (the library's state too:
// tests call it between cases).
void CAMHostReset();
