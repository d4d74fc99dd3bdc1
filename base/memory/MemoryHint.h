#pragma once
// Scoped allocation hints: a MemoryHint pushes onto the calling thread's stack of
// its kind (heap type + fallback, or algorithm) and pops it when it ends. Each
// thread starts with the base entries {0, 0}, algorithm 0 and mode 1; stacks
// hold 16 entries, so scopes nest at most 15 deep. A 17th push or a pop of the
// base entry ends the program with a fatal error.
#include "base/memory/AllocationAlgorithm.h"
#include "platform/os/OSTypes.h"

class MemoryHint {
public:
    enum Kind : u32 { KindHeap = 0, KindAlgorithm = 1, KindBoundsChecker = 2 };
    struct HeapStackItem {
        u32 heap;
        u32 fallback;
    };

    MemoryHint(unsigned heap, unsigned fallback) : kind(KindHeap) { PushHeap(heap, fallback); }
    explicit MemoryHint(AllocationAlgorithm algorithm) : kind(KindAlgorithm) { PushAlgorithm(algorithm); }
    virtual ~MemoryHint();
    MemoryHint(const MemoryHint&) = delete;
    MemoryHint& operator=(const MemoryHint&) = delete;

    static void PushHeap(unsigned heap, unsigned fallback);
    static void PopHeap();
    static void PushAlgorithm(AllocationAlgorithm algorithm);
    static void PopAlgorithm();
    static void PopBoundsCheckerMode();
    static unsigned GetCurrentHeap();
    static unsigned GetFallbackHeap();
    static AllocationAlgorithm GetAllocationAlgorithm();
    // Hint depth of the calling thread (1: only the base entry), for diagnostics.
    static unsigned GetHeapDepth();
    // True while the calling thread has pushed no hint: heap 0, fallback 0,
    // default algorithm. Lets the allocator skip reading the stacks.
    static bool IsDefault() { return pushedHints == 0; }

    static void Init();
    static void OnThreadStart();
    static void Exit();
    static void OnThreadTermination();
    // Reserves the three stacks' slices of the per-thread block (memory start-up).
    static void ReserveThreadStorage();

private:
    static constinit thread_local u32 pushedHints;
    u32 kind;
};
