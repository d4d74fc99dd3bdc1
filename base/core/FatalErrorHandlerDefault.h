#pragma once
// The handler FatalError starts with.

class FatalErrorHandlerDefault {
public:
    // Prints the message on stderr and ends the program with status 226. On
    // the main thread the normal exit runs; on any other thread the process
    // ends at once (streams flushed), so exit-time destructors never run
    // under the feet of threads that are still working.
    [[noreturn]] static void HandleFatalError(const char* message);
};
