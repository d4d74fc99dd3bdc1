#pragma once
// The allocation loop behind operator new: current heap, then the hint's
// fallback heap, then the out-of-memory callback decides (0 or 3: give up,
// 2: one more round, 1 or anything else: retry). Retries are bounded so that a
// callback that keeps answering "retry" cannot hang the program.
#include "platform/os/OSTypes.h"

class MemoryAllocation {
public:
    using OutOfMemCallback = int (*)(unsigned long size, unsigned int& heapType);
    static OutOfMemCallback outOfMemCallback;
    // Most rounds that "retry" answers may cause before Alloc gives up.
    static constexpr unsigned kMaxRetryRounds = 64;

    static void* Alloc(unsigned long size, const char* file, int line, bool isArray, unsigned alignment);
    // Frees memory of the heaps; memory that no heap owns came from the C library.
    static void Free(void* p, bool isArray);
    // Ends the program: "Out of Memory (Heap: %d Size: %d bytes)", exit status 226.
    [[noreturn]] static void OutOfMemory(unsigned long size, unsigned heapType);
    // Ends the program with a message, exit status 226; never allocates.
    [[noreturn]] static void Fatal(const char* message);
};
