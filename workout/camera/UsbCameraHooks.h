#pragma once
// The camera's trace lines ("camera found 0", "camera open", ...) reach the
// run's trace, which lives above the workout, through this hook; the game
// installs it from a static initialiser. Not installed (tools, tests): nothing.
class UsbCameraHooks {
public:
    using TraceFunction = void (*)(const char* text);
    static void Trace(const char* text) {
        if (trace != nullptr) trace(text);
    }
    static inline TraceFunction trace = nullptr;
};
