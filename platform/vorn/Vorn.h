#pragma once
// Video player stand-in: plays our ".vrn" container (VornContainer.h) from
// the disc. Frames are numbered from 0. The player decodes a frame only when
// asked (VornDoFrame), times frames on the console's time base (OSGetTime:
// frame n is due n x divisor / rate seconds after playback started or last
// jumped), reads the next frame and the sound ahead through the disc, and
// plays the sound track as a second source of the audio output.
//
// A disc read that fails (the drive reporting no disc, a wrong disc, retry
// or a fatal error) sets the handle's ReadError; the handle then decodes and
// advances no more and can only be closed. A read that has not come back
// after 10 s of wall time counts as failed, so a held drive never hangs us.
#include "platform/os/OSTypes.h"

// Open flags. The game opens with all four.
constexpr u32 VORN_SNDTRACK = 0x00004000;          // plays the tracks chosen by VornSetSoundTrack
constexpr u32 VORN_NOFRAMEBUFFERS = 0x00000400;    // the caller registers the frame buffers
constexpr u32 VORN_IOSIZE = 0x01000000;            // reads with the size set by VornSetIOSize
constexpr u32 VORN_PLANES_TO_GPU = 0x00200000;     // the caller converts the planes itself (always so here)

// VornGetKeyFrame: the last key frame at or before the frame.
constexpr s32 VORN_KEY_AT_OR_BEFORE = 2;

using VornMemAlloc = void* (*)(u32 bytes);  // 32-byte aligned, or null
using VornMemFree = void (*)(void* block);

// The pair of hooks handed to the sound system as its parameter.
struct VornSoundHooks {
    VornMemAlloc alloc;
    VornMemFree free;
};
using VornSoundOpen = s32 (*)(uintptr_t param);

struct VornPlayer;

struct VORN {
    u32 Width, Height;
    u32 Frames;
    u32 FrameNum;      // the frame the next VornDoFrame decodes (Frames once past the last)
    u32 LastFrameNum;  // the last decoded frame's number counted from 1: Frames once the last is decoded
    u32 FrameRate, FrameRateDiv;
    s32 ReadError;     // a disc read failed
    VornPlayer* player;
};
using HVORN = VORN*;

// The frame buffers: three full-size planes, one byte a pixel, the same
// pitch. The caller allocates them (with the player's hooks) after
// VornGetFrameBuffersInfo and registers them; each decode writes them and
// counts up Decoded.
struct VORNFRAMEBUFFERS {
    u32 Width, Height;
    u32 Pitch;
    u8* Y;
    u8* Cb;
    u8* Cr;
    u32 Decoded;
};

// Memory of every handle and of the frame buffers (default: the C library).
void VornSetMemory(VornMemAlloc alloc, VornMemFree free);
VornMemAlloc VornGetAlloc();
VornMemFree VornGetFree();

// The sound output: open is called with param; its result is returned (0: no sound).
s32 VornSetSoundSystem(VornSoundOpen open, uintptr_t param);
// Our audio output's opener; param is the address of a VornSoundHooks.
s32 VornOpenAX(uintptr_t param);

// Text of the calling thread's last failure ("" when none).
const char* VornGetError();

// For the next VornOpen: the sound tracks to play (only track 0 exists), and
// the size of the read-ahead buffer for the sound.
void VornSetSoundTrack(u32 count, const u32* tracks);
void VornSetIOSize(u32 bytes);

// Opens a disc file; null (VornGetError says why) when it is missing,
// unreadable or refused.
HVORN VornOpen(const char* path, u32 flags);
void VornClose(HVORN handle);

void VornGetFrameBuffersInfo(HVORN handle, VORNFRAMEBUFFERS* buffers);
void VornRegisterFrameBuffers(HVORN handle, VORNFRAMEBUFFERS* buffers);

// 1: the current frame is not due yet (or there is none left).
s32 VornWait(HVORN handle);
// Decodes the current frame into the registered buffers; 0 when done.
s32 VornDoFrame(HVORN handle);
// 1: the frame after the current one is already due, so the current one may be skipped.
s32 VornShouldSkip(HVORN handle);
// Moves to the following frame.
void VornNextFrame(HVORN handle);
// Jumps to frame (limited to the last); the clock starts again there.
void VornGoto(HVORN handle, u32 frame, s32 flags);
u32 VornGetKeyFrame(HVORN handle, u32 frame, s32 flags);

s32 VornSetSoundOnOff(HVORN handle, s32 on);
// 0 (silent) to 65536 (full).
void VornSetVolume(HVORN handle, u32 track, s32 volume);
