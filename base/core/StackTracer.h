#pragma once
// Call-stack traces for fatal-error reports.
#include "base/core/String.h"

class StackTracer {
public:
    static constexpr int MAX_DEPTH = 32;

    // The caller's call stack, innermost first: at most 31 entries, the
    // frame of the caller itself left out.
    static String GetCurrentStackTrace();
    // "CallStack_s(N): {", one line per address, "CallStack_e: }".
    static String GetStackTrace(void** addresses, int count);
};
