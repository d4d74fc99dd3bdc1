#pragma once
// The engine's fatal-error handler. On the main thread with a window it shows
// the message and call stack on the fail-safe screen until the player holds
// Home and B and presses A (or plus: the previous handler runs first), then
// ends the program with status 226. Headless, off the main thread, or before
// the screen exists, it prints the same text on stderr and ends at once.
#include "base/core/FatalError.h"
#include "engine/debug/ErrorConditionHandler.h"

class FatalErrorHandlerHalcyrum {
public:
    // The first call installs HandleFatalError and keeps the handler it replaces.
    static void Install();
    [[noreturn]] static void HandleFatalError(const char* message);

    // Tests: lets the screen run headless while a scripted input timeline is
    // loaded (the timeline's end leaves it).
    static void SetScriptedScreen(bool enabled) { scriptedScreen = enabled; }
    // Whether the handler would show the screen rather than print.
    static bool ShowsScreen();

    static ErrorConditionHandler errorConditionHandler;
    static const u32 handleInputs[6];
    static const char help[];
    static inline FatalError::Handler oldFatalErrorHandler = nullptr;

private:
    static inline bool scriptedScreen = false;
};
