/*
 * Turns return addresses into readable call-stack text: the current-stack path collects raw
 * addresses with backtrace and hands them to the formatter, which resolves each through
 * SymbolHandler and appends one line per address between a start and an end marker.
 */
#include "base/core/StackTracer.h"

#include <execinfo.h>

#include "base/core/Sprintf.h"
#include "base/core/SymbolHandler.h"

// Must stay out of line: if it were inlined, slot 0 would already be the caller, and dropping two
// slots would lose a frame that belongs in the trace.
__attribute__((noinline)) String StackTracer::GetCurrentStackTrace() {
    // Slot 0 is this function, slot 1 the caller that asked for the trace;
    // both are dropped, leaving at most MAX_DEPTH - 1 return addresses.
    void* frames[MAX_DEPTH + 1];
    int n = backtrace(frames, MAX_DEPTH + 1);
    int first = n < 2 ? n : 2;
    return GetStackTrace(frames + first, n - first);
}

String StackTracer::GetStackTrace(void** addresses, int count) {
    if (addresses == nullptr || count < 0) count = 0;
    char line[512];
    String trace;
    xsnprintf(line, sizeof(line), "CallStack_s(%d): {\n", count);
    trace.Append(line);
    for (int i = 0; i < count; ++i) {
        char symbol[256];
        char file[256];
        unsigned lineNumber = 0;
        SymbolHandler::GetProcessSymbolName(addresses[i], symbol, sizeof(symbol));
        SymbolHandler::GetProcessSymbolInfo(addresses[i], file, sizeof(file), lineNumber);
        xsnprintf(line, sizeof(line), "  [%p] %-50s    (%s line %d)\n", addresses[i], symbol, file,
                  int(lineNumber));
        trace.Append(line);
    }
    trace.Append("CallStack_e: }\n");
    return trace;
}
