#pragma once
// The handler FatalError starts with.

class FatalErrorHandlerDefault {
public:
    // Prints the message on stderr and ends the program with status 226 from
    // whichever thread failed, without exit-time destructors (ExitApplication):
    // the threads still working keep their objects to the end.
    [[noreturn]] static void HandleFatalError(const char* message);
};
