#pragma once
// A thread that runs one job at a time for a single owner thread.
//
// The owner calls StartWork only after IsWorkDone returned true. Idle, the
// loop waits on workSignal, so a job starts at once and a stop request is seen
// at once (the destructor wakes the loop). In virtual-time runs the loop's
// wait counts as idle: a job handed over by the main thread has run (up to its
// first wait on the clock) before StartWork returns there.
#include "base/core/Delegate.h"
#include "base/threads/Mutex.h"
#include "base/threads/Semaphore.h"
#include "base/threads/Thread.h"

#include <atomic>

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

    Thread* thread;
    Mutex mutex;  // for owners; the worker's own operations do not take it
    Semaphore workSignal;
    Semaphore doneSignal;
    Semaphore exitSignal;
    Delegate<void, void*>* job;
    void* jobArgument;
    std::atomic<bool> busy;
};
