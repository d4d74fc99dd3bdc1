#pragma once
// Ending the program with an exit status.

enum ErrorCode {
    ERROR_CODE_NONE = 0,
    ERROR_CODE_FATAL = 226,  // a fatal error
};

// Ends the process at once with code, after flushing stdout and stderr:
// atexit handlers and static destructors do not run, so it is safe from any
// thread while other threads still work.
[[noreturn]] void ExitApplication(ErrorCode code);
// The same end, for callers that name it.
[[noreturn]] void QuickExitApplication(ErrorCode code);
