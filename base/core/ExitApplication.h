#pragma once
// Ending the program with an exit status.

enum ErrorCode {
    ERROR_CODE_NONE = 0,
    ERROR_CODE_FATAL = 226,  // a fatal error
};

// The C library's exit: atexit handlers and static destructors run.
[[noreturn]] void ExitApplication(ErrorCode code);
// Ends the process at once without exit-time destructors, after flushing
// stdout and stderr: safe while other threads still run.
[[noreturn]] void QuickExitApplication(ErrorCode code);
