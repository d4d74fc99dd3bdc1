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
// Leave for the system menu's data management screen, or its settings
// screen (page as the system menu numbers them).
void OSReturnToDataManager();
void OSReturnToSetting(u8 page);

// Host side: the button events, and the exit that was asked for.
enum class OSHostExit { None, Restart, Shutdown, ReturnToMenu, ReturnToDataManager, ReturnToSetting };
void OSHostPressReset();
void OSHostPressPower();
OSHostExit OSHostGetExit();
// The program's exit status for an exit (restart 3, shutdown 0, menu 4, data
// management 5, settings 6; none 0) and its word in the trace (null for none).
int OSHostExitStatus(OSHostExit exit);
const char* OSHostExitName(OSHostExit exit);
void OSHostClearExit();  // tests
