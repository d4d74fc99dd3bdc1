#pragma once
// An owned OS thread running a delegate body.
//
// The body gets {this Thread, argument}; its result becomes the OS thread's
// exit value. Before the body runs the thread gets its own zeroed per-thread
// memory block (slot 0) and fresh memory-hint stacks, so it allocates from
// heap type 0 whatever hints its creator had open.
//
// Threads are never cancelled: a body that runs long checks `running` and
// returns when it turns false. ~Thread clears `running` and joins.
#include "base/core/Delegate.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"
#include "base/threads/ThreadArgument.h"
#include "platform/os/OSThread.h"

#include <atomic>
#include <vector>

class Thread {
public:
    using Body = Delegate<unsigned int, ThreadArgument const&>;
    // Creation flags: recorded by callers, no flag changes the behaviour.
    using ThreadFlags = unsigned;

    static constexpr unsigned kDefaultStackSize = 65536;

    // Creates and starts the thread. priority 0 (highest) .. 31 (lowest);
    // stackSize 0 means 64 KB. The record and the stack come from the
    // creating thread's current heap.
    Thread(const Body& body, void* argument, int priority, unsigned stackSize, ThreadFlags flags,
           const char* name);
    // Asks the body to stop (clears `running`) and waits for it to return.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the thread of the OS record (a Thread's osThread) ended;
    // true when it did, false for an unknown record or the calling thread.
    static bool Join(OSThread* handle);

    // Asks every live thread to stop and waits up to timeoutMs for all of
    // them to end; true when all ended. For reset and power-off, after which
    // the program ends whatever a body still does.
    static bool KillAllThreads(unsigned timeoutMs = 1000);

    // All live Thread objects, guarded by ThreadsLock().
    static std::vector<Thread*>& Threads();
    static CriticalSection& ThreadsLock();

    struct Threaded {
        // OS entry point of every thread; the parameter is the Thread.
        static void* ThreadExecution(void* thread);
    };

    String name;
    OSThread* osThread;
    u8* stack;
    // True from creation until the body returns; the owner clears it to ask
    // a cooperative body to stop.
    std::atomic<bool> running;
    Body body;
    void* argument;
    u32 stackSize;  // as given (0 = default)
    Thread* self;
};
