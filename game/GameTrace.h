#pragma once
// The run's trace (--trace FILE): one line "FRAME THREAD TEXT" per step of the
// start-up and the state stack, FRAME counting presented frames and THREAD
// naming the caller ("main" for the program's own thread). Closed, a line
// costs one check. Any thread may write.
#include <string>

class GameTrace {
public:
    // False when the file cannot be created.
    static bool Open(const char* path);
    static void Close();
    static bool IsOpen();

    // One line with the current frame and the calling thread's name.
    static void Line(const std::string& text);

    // Called by the frame after every presented frame.
    static void FramePresented();
    static unsigned long Frame();
};
