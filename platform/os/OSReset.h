#pragma once
// RESET and POWER buttons and the program's exits. The console calls the
// installed callbacks from interrupt context; here the host calls them while
// it pumps its events (Escape: reset; closing the window: power).
#include "platform/os/OSTypes.h"

using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();

// Install a callback (null removes it); return the previous one.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

// The console's exits never return. The host cannot restart or switch off,
// so these record the exit and return; the game then ends its run as after
// its last frame.
void OSRestart(u32 resetCode);
void OSShutdownSystem();
void OSReturnToMenu();

// Host side: the button events, and the exit that was asked for.
enum class OSHostExit { None, Restart, Shutdown, ReturnToMenu };
void OSHostPressReset();
void OSHostPressPower();
OSHostExit OSHostGetExit();
void OSHostClearExit();  // tests
