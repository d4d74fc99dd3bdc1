#pragma once
// The calls the UI makes into the game linked above it: the run's trace and
// the remote's aim. The game installs them from a static initialiser; a hook
// not installed (tools, the UI's own tests) does nothing and aims at 0, 0.
#include <string>

class UiHooks {
public:
    using TraceLineFunction = void (*)(const std::string& line);
    using TraceOpenFunction = bool (*)();
    using PointerAimFunction = void (*)(int controller, float& x, float& y);

    static bool IsTraceOpen() { return traceOpen != nullptr && traceOpen(); }
    static void TraceLine(const std::string& line) {
        if (traceLine != nullptr) traceLine(line);
    }
    // The remote's aim, about -1 to 1 on each axis.
    static void GetPointerAim(int controller, float& x, float& y) {
        x = y = 0.0f;
        if (pointerAim != nullptr) pointerAim(controller, x, y);
    }
    // A text as the trace quotes it.
    static void AppendQuoted(std::string& line, const char* text) {
        line += '"';
        line += text != nullptr ? text : "";
        line += '"';
    }

    static inline TraceLineFunction traceLine = nullptr;
    static inline TraceOpenFunction traceOpen = nullptr;
    static inline PointerAimFunction pointerAim = nullptr;
};
