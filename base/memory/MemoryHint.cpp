/*
 * Records for the calling thread which heap, fallback and algorithm the allocator should use, on
 * separate stacks held in the per-thread block. OnThreadStart lays the base entries, pushes and
 * pops move above them, and OnThreadTermination takes the base entries away. Heap and algorithm
 * pushes also move pushedHints, whose zero value lets the allocator skip the stacks.
 */
#include "base/memory/MemoryHint.h"

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ThreadSafeStack.h"

namespace {
ThreadSafeStack<MemoryHint::HeapStackItem> gHeapStack;
ThreadSafeStack<AllocationAlgorithm> gAlgorithmStack;
ThreadSafeStack<BoundsCheckerMode> gBoundsCheckerStack;
}  // namespace

// Counts heap and algorithm pushes together; bounds-checker modes are left out, as IsDefault does
// not answer for them.
constinit thread_local u32 MemoryHint::pushedHints = 0;

// A pop takes whatever entry is on top, so hints of one kind must end in reverse order of their
// making, on the thread that made them.
MemoryHint::~MemoryHint() {
    if (kind == KindHeap) {
        PopHeap();
    } else if (kind == KindAlgorithm) {
        PopAlgorithm();
    } else {
        PopBoundsCheckerMode();
    }
}

void MemoryHint::ReserveThreadStorage() {
    if (!gHeapStack.IsReserved()) gHeapStack.Reserve();
    if (!gAlgorithmStack.IsReserved()) gAlgorithmStack.Reserve();
    if (!gBoundsCheckerStack.IsReserved()) gBoundsCheckerStack.Reserve();
}

void MemoryHint::PushHeap(unsigned heap, unsigned fallback) {
    auto* d = gHeapStack.GetOrCreate();
    if (d == nullptr || !ThreadSafeStack<HeapStackItem>::Push(*d, HeapStackItem{heap, fallback})) {
        MemoryAllocation::Fatal("MemoryHint: heap hints nested too deep");
    }
    ++pushedHints;
}

void MemoryHint::PopHeap() {
    auto* d = gHeapStack.Get();
    if (d == nullptr || !ThreadSafeStack<HeapStackItem>::Pop(*d)) {
        MemoryAllocation::Fatal("MemoryHint: pop of the base heap hint");
    }
    --pushedHints;
}

void MemoryHint::PushAlgorithm(AllocationAlgorithm algorithm) {
    auto* d = gAlgorithmStack.GetOrCreate();
    if (d == nullptr || !ThreadSafeStack<AllocationAlgorithm>::Push(*d, algorithm)) {
        MemoryAllocation::Fatal("MemoryHint: algorithm hints nested too deep");
    }
    ++pushedHints;
}

void MemoryHint::PopAlgorithm() {
    auto* d = gAlgorithmStack.Get();
    if (d == nullptr || !ThreadSafeStack<AllocationAlgorithm>::Pop(*d)) {
        MemoryAllocation::Fatal("MemoryHint: pop of the base algorithm hint");
    }
    --pushedHints;
}

void MemoryHint::PopBoundsCheckerMode() {
    auto* d = gBoundsCheckerStack.Get();
    if (d == nullptr || !ThreadSafeStack<BoundsCheckerMode>::Pop(*d)) {
        MemoryAllocation::Fatal("MemoryHint: pop of the base bounds-checker mode");
    }
}

// A thread without a block (not started by the framework and never hinted)
// reads the base entries.
unsigned MemoryHint::GetCurrentHeap() {
    auto* d = gHeapStack.Get();
    // With the base {0, 0} and a push of {4, 0}, count is 2 and items[1].heap gives 4. A count of
    // 0, once the base is dropped, reads as heap 0 too.
    return d != nullptr && d->count != 0 ? d->items[d->count - 1].heap : 0;
}

unsigned MemoryHint::GetFallbackHeap() {
    auto* d = gHeapStack.Get();
    return d != nullptr && d->count != 0 ? d->items[d->count - 1].fallback : 0;
}

AllocationAlgorithm MemoryHint::GetAllocationAlgorithm() {
    auto* d = gAlgorithmStack.Get();
    return d != nullptr && d->count != 0 ? d->items[d->count - 1] : AllocationDefault;
}

unsigned MemoryHint::GetHeapDepth() {
    auto* d = gHeapStack.Get();
    // A thread without a stack reports 1, like one holding just its base entry; 0 means the base
    // was dropped.
    return d != nullptr ? d->count : 1;
}

void MemoryHint::Init() { OnThreadStart(); }

void MemoryHint::OnThreadStart() {
    auto* h = gHeapStack.Get();
    auto* a = gAlgorithmStack.Get();
    auto* b = gBoundsCheckerStack.Get();
    if (h == nullptr || a == nullptr || b == nullptr) return;
    // Emptying first keeps a repeated call from piling up base entries. A hint scope still open
    // would lose its entry, so none may be open here.
    h->count = 0;
    a->count = 0;
    b->count = 0;
    pushedHints = 0;
    ThreadSafeStack<HeapStackItem>::Push(*h, HeapStackItem{0, 0});
    ThreadSafeStack<AllocationAlgorithm>::Push(*a, AllocationDefault);
    ThreadSafeStack<BoundsCheckerMode>::Push(*b, BoundsCheckerDefault);
}

void MemoryHint::Exit() { OnThreadTermination(); }

// Drops the base entries (a plain pop keeps them).
void MemoryHint::OnThreadTermination() {
    // The test for 0 keeps the unsigned count from wrapping when the base is already gone.
    if (auto* h = gHeapStack.Get(); h != nullptr && h->count != 0) --h->count;
    if (auto* a = gAlgorithmStack.Get(); a != nullptr && a->count != 0) --a->count;
    if (auto* b = gBoundsCheckerStack.Get(); b != nullptr && b->count != 0) --b->count;
}
