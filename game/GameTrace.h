#pragma once
// The run's trace (--trace FILE): one line "FRAME THREAD TEXT" per step of the
// start-up and the state stack, FRAME counting presented frames and THREAD
// naming the caller ("main" for the program's own thread). Closed, a line
// costs one check. Any thread may write.
#include <string>

#include "base/core/String.h"

class GameTrace {
public:
    // False when the file cannot be created.
    static bool Open(const char* path);
    static void Close();
    static bool IsOpen();

    // One line with the current frame and the calling thread's name.
    static void Line(const std::string& text);

    // "script FUNCTION ARG...": a call into a script with its arguments,
    // texts quoted, ints decimal, bools true or false.
    template <class... A>
    static void ScriptCall(const char* function, const A&... arguments) {
        if (!IsOpen()) return;
        std::string line = std::string("script ") + function;
        (AppendArgument(line, arguments), ...);
        Line(line);
    }
    static void AppendArgument(std::string& line, const char* text);
    static void AppendArgument(std::string& line, const String& text) { AppendArgument(line, text.c_str()); }
    static void AppendArgument(std::string& line, int value);
    static void AppendArgument(std::string& line, bool value);

    // Called by the frame after every presented frame.
    static void FramePresented();
    static unsigned long Frame();
};
