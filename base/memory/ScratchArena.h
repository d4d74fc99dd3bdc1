#pragma once
// Work whose memory a file decides, done by code that allocates the ordinary
// way (a parser library): the work runs on a block taken from the calling
// thread's default heap, and a request the block cannot serve throws
// std::bad_alloc out of the work instead of ending the program. What the work
// made, also what a throw left unreachable, goes back whole with the block.
//
// While Run runs, the thread's requests of the default heap type are served by
// the block's own heap (the thread's override of type 0, put back after);
// frees of the thread find it there. Other threads and other heap types are
// untouched. The work must leave nothing of the block behind for later use.
//
// The sanitizer builds serve every request from the C library: there no
// arena opens and callers do their work the ordinary way.
#include <new>

#include "base/memory/Heap.h"
#include "platform/os/OSTypes.h"

class ScratchArena {
public:
    // The default heap's part that no arena takes and no check counts on:
    // room for the other threads while the work runs (an eighth of the heap).
    static u64 ReserveOf(const Heap& heap) { return heap.GetTotalSize() / 8; }

    // A block of at most limit bytes, within what the default heap has free
    // beyond its reserve. Without one (no heaps, a thread without its override
    // table, a heap without that room, a sanitizer build) IsOpen() is false.
    explicit ScratchArena(u64 limit);
    ~ScratchArena();  // the block goes back whole
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

    bool IsOpen() const { return block != nullptr; }
    // Runs work on the block; false when a request could not be served (the
    // work was left by the throw) or no arena is open. One arena of a thread
    // is open at a time: a second one (nested) does not open.
    template <class Work>
    bool Run(Work&& work);
    // The most bytes the block has given out at once (headers and pool chunks included).
    u64 PeakBytes() const { return heap != nullptr ? heap->GetPeakUsedBytes() : 0; }

    // True when the calling thread's default heap has bytes free for a
    // request of bytes and still its reserve (a sanitizer build: always).
    static bool DefaultHeapHasRoom(u64 bytes);
    // The same for the heap that serves the calling thread's requests of
    // heapType (its override, else the type's heap): for blocks a file keeps
    // for the whole session, which must leave the heap its reserve too.
    static bool HeapHasRoom(unsigned heapType, u64 bytes);
    // True while an arena runs work on the calling thread: its failed
    // requests throw std::bad_alloc and never ask the out-of-memory callback.
    static bool Active() { return active; }

private:
    bool Enter();
    void Leave();

    void* block = nullptr;
    // The thread's one scratch heap, laid over each block in turn (a heap per
    // arena would spend the heaps' owner tags); null while no arena is open.
    Heap* heap = nullptr;
    Heap* outerHeap = nullptr;  // the thread's override of type 0 before Run
    u32 outerCount = 0;
    static constinit thread_local bool active;
    static constinit thread_local bool open;  // an arena of this thread holds its heap
};

template <class Work>
bool ScratchArena::Run(Work&& work) {
    if (!Enter()) return false;
    bool done = true;
    try {
        work();
    } catch (const std::bad_alloc&) {
        done = false;
    }
    Leave();
    return done;
}
