#pragma once
// RESET and POWER: the OS callbacks only raise flags; the frame polls them at
// a safe point and leaves in order (clean-up callback, black picture, exit).
// The flags are never cleared. The host cannot restart or switch off: an exit
// is recorded (OSHostGetExit) and HasExited tells the game to end its run as
// after its last frame; later polls do nothing.
#include "base/core/Delegate.h"

class ResetHandling {
public:
    // The first call installs the OS callbacks; later calls do nothing.
    static void Init();
    static void SetResetCallback(const Delegate<void>& callback);
    static void EnableDelay(bool delay);
    // True while a flash write asks the exits to wait.
    static bool IsDelayActive();
    static bool IsResetRequested();
    static bool IsPowerDownRequested();
    // A pending reset wins over a pending power-off; nothing while delayed.
    static void Update();
    static void ReturnToMenu();
    static void Reset();
    static void PowerDown();
    static void Prepare();
    static void ResetCallback();
    static void PowerCallback();
    static void EmptyResetCallback();

    static bool HasExited();
    // Tests: back to the state before Init (the OS callbacks are removed).
    static void HostReset();

private:
    static void Exit(void (*osExit)());
};
