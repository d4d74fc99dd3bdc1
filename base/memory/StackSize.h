#pragma once
// The calling thread's stack size and base, recorded in its per-thread block
// at thread start.
#include <cstddef>

class StackSize {
public:
    struct Info {
        size_t stackSize;
        void* stackBase;  // highest address: stacks grow down
    };
    static void OnThreadStart();
    static void OnThreadTerminated() {}
    static Info GetStackInfo();
    static void ReserveThreadStorage();
};
