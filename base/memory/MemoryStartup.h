#pragma once
// Memory start-up: __init_user, the program's first static initialiser on
// the host (before every other one of the program, so static objects may
// allocate), creates the one MemoryStartup. Its constructor takes both
// arenas, registers "DEFAULT", "MEM2" and "TEMP" and gives the main thread its
// per-thread block; its destructor, registered with the runtime before any
// other static object's, runs last at program exit and shuts the heaps down.
//
// Host: what the host's own libraries allocate before start-up (their
// initialisers run before the program's) or after the heaps are shut down
// (their destructors, threads still running) comes from the C library; a
// free of heap memory after the shut-down is ignored.
#include "platform/os/OSTypes.h"

class MemoryStartup {
public:
    MemoryStartup();
    ~MemoryStartup();
    MemoryStartup(const MemoryStartup&) = delete;
    MemoryStartup& operator=(const MemoryStartup&) = delete;

    // Per-thread set-up around a thread's body: a zeroed block in slot 0, then
    // OnThreadStart and the stack record (AttachThread); the reverse (DetachThread).
    static void AttachThread();
    static void DetachThread();
    static void OnThreadStart();
    static void OnThreadTermination();
    // Reports "static initializers done" once. The host's C runtime, not
    // __init_user, runs the static initialisers, so the program's main reports it.
    static void StaticInitializersDone();

private:
    void* block = nullptr;  // the main thread's per-thread block
};

// The start code's hook: memory start-up, then "Calling static initializers...".
extern "C" void __init_user();
