#pragma once
// The host window (SDL2): created on demand when not headless. Video output
// presents RGB pictures into it; the controller stand-in reads its mouse and
// keyboard. Host events map to console events: closing the window is
// power-off, the Escape key is reset.
#include "platform/os/OSTypes.h"

// Opens the window (once). False when headless or when no display is available.
bool HostWindowOpen(int width, int height, const char* title);
bool HostWindowIsOpen();
void HostWindowClose();

// The picture of the next present, width*height pixels, rows top to bottom,
// pitch bytes apart; each pixel a u32 0x00RRGGBB. Null (nothing to draw) when
// no window is open or while it is hidden or minimised: nobody would see it.
// Fill it, then show it with HostWindowPresentPicture.
u32* HostWindowLockPicture(int width, int height, int& pitch);
void HostWindowPresentPicture();

// Handles pending host events, then runs the refresh hook (if any); call
// once per frame. Power-off and reset also fire the OS callbacks (OSReset.h).
void HostPumpEvents();

// Called by every HostPumpEvents while the window is open: lets the video
// output re-show a picture that a modal screen draws into without presenting.
using HostRefreshHook = void (*)();
void HostSetRefreshHook(HostRefreshHook hook);

struct HostPointerState {
    bool inside = false;  // pointer over the window
    float x = 0.0f;       // window position scaled to the presented picture: 0..width
    float y = 0.0f;       // 0..height
    u32 mouseButtons = 0; // bit 0 left, bit 1 right, bit 2 middle
};
HostPointerState HostGetPointer();
// Mouse buttons (bits as above) pressed since the last call, held or released
// again since: a click shorter than one poll still reads as pressed once.
u32 HostTakeMouseTaps();

// True while the key is held; keys named by SDL scancode numbers.
bool HostIsKeyDown(int sdlScancode);
// True once when the key went down since the last call for it (a tap shorter
// than one poll included).
bool HostTakeKeyTap(int sdlScancode);

// Set by host events, cleared by the reader.
bool HostTakePowerOffRequest();
// POWER pressed by the host (the window closed, an --input line, a limit met
// inside a modal screen, SIGTERM): the request above for modal screens, and
// the console's power callback.
void HostPressPower();
bool HostTakeResetRequest();
