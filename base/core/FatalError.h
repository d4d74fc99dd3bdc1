#pragma once
// Fatal errors: FatalError(format, ...) formats the message (at most 8191
// characters, extended conversions on) and hands it to the installed handler.
// It returns when the handler returns; the default handler ends the program
// with status 226.

class FatalError {
public:
    using Handler = void (*)(const char* message);

    // Installs handler (null: messages are dropped) and returns the previous one.
    static Handler SetFatalErrorHandler(Handler handler);

    static Handler fatalErrorHandler;
};

// Declared after the class: unqualified calls reach the function, while
// FatalError::... still names the class.
void FatalError(const char* format, ...);
