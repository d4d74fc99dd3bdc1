#pragma once
// A thread that runs one job at a time for a single owner thread.
//
// The owner calls StartWork only after IsWorkDone returned true. Idle, the
// loop polls: it takes a pending job, else sleeps up to kPollMilliseconds and
// leaves once the thread's `running` is false, so a stop request that only
// clears `running` (Thread::KillAllThreads) ends it within one interval.
// Host: StartWork and the destructor end the sleep at once, so a job never
// waits for the interval. The sleep counts as idle in virtual-time runs (its
// interval is wall time and only looks at `running`): a job handed over by
// the main thread has run (up to its first wait on the clock) before
// StartWork returns there.
#include "base/core/Delegate.h"
#include "base/threads/Mutex.h"
#include "base/threads/Semaphore.h"
#include "base/threads/Thread.h"

#include <atomic>
#include <mutex>

#include "platform/os/OSHost.h"

class WorkerThread {
public:
    WorkerThread(int priority, unsigned stackSize, Thread::ThreadFlags flags, const char* name);
    // Finishes a running job, stops the loop and deletes the thread.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Hands one job to the loop; job is not owned and must outlive the work.
    void StartWork(Delegate<void, void*>* job, void* argument);
    // True when no job is pending (consumes the completion of the last one).
    bool IsWorkDone();

    // The loop; argument.argument is the worker.
    static unsigned ThreadProc(ThreadArgument const& argument);

    static constexpr u32 kPollMilliseconds = 100;

    Thread* thread;
    Mutex mutex;  // for owners; the worker's own operations do not take it
    Semaphore workSignal;
    Semaphore doneSignal;
    Semaphore exitSignal;
    Delegate<void, void*>* job;
    void* jobArgument;
    std::atomic<bool> busy;

private:
    // The loop's sleep between polls, and its early end.
    void PollSleep();
    void Wake();

    std::mutex pollLock;
    OSHostCondition pollWake;  // guarded by pollLock
    bool wakeAsked = false;    // guarded by pollLock
};
