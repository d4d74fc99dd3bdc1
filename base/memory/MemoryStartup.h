#pragma once
// Memory start-up: on the host it runs on the first allocation (which comes
// before or during the first static initialiser), so static objects may
// allocate. It takes both arenas, registers "DEFAULT", "MEM2" and "TEMP" and
// gives the starting thread its per-thread block. The heaps stay alive until
// the process ends: objects destroyed after the last static destructor may
// still free memory.
class MemoryStartup {
public:
    // Runs memory start-up once (thread-safe); cheap after the first call.
    static void Ensure();
    static bool IsStarted();
    // Per-thread set-up around a thread's body: block in slot 0, then the hint
    // stacks and overrides (AttachThread); and the reverse (DetachThread).
    static void AttachThread();
    static void DetachThread();
    static void OnThreadStart();
    static void OnThreadTermination();

private:
    MemoryStartup();
};
