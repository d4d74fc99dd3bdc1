#include "base/threads/WorkerThread.h"

WorkerThread::WorkerThread(int priority, unsigned stackSize, Thread::ThreadFlags flags, const char* name)
    : thread(nullptr),
      workSignal(0),
      doneSignal(0),
      exitSignal(0),
      job(nullptr),
      jobArgument(nullptr),
      busy(false) {
    thread = new Thread(Thread::Body(&WorkerThread::ThreadProc), this, priority, stackSize, flags, name);
}

WorkerThread::~WorkerThread() {
    if (thread == nullptr) {
        return;
    }
    thread->running = false;
    workSignal.Signal();
    Wake();
    // The loop signals exitSignal before it ends; a thread that never started
    // (or already ended) has nothing left to wait for.
    if (!OSIsThreadTerminated(thread->osThread)) {
        exitSignal.Wait();
    }
    delete thread;
    thread = nullptr;
}

void WorkerThread::StartWork(Delegate<void, void*>* job_, void* argument) {
    job = job_;
    jobArgument = argument;
    busy = true;
    workSignal.Signal();
    Wake();
}

void WorkerThread::Wake() {
    {
        const std::lock_guard<std::mutex> lock(pollLock);
        wakeAsked = true;
        pollWake.NotifyAll();
    }
    // Work handed over by the main thread of a virtual-time run runs before it goes on.
    OSHostSettle();
}

void WorkerThread::PollSleep() {
    std::unique_lock<std::mutex> lock(pollLock);
    if (!wakeAsked) {
        const std::chrono::nanoseconds interval = std::chrono::milliseconds(kPollMilliseconds);
        pollWake.WaitOnce(lock, &interval);
    }
    wakeAsked = false;
}

bool WorkerThread::IsWorkDone() {
    if (busy && doneSignal.TryWait()) {
        busy = false;
    }
    return !busy;
}

unsigned WorkerThread::ThreadProc(ThreadArgument const& argument) {
    auto* worker = static_cast<WorkerThread*>(argument.argument);
    Thread* self = argument.thread;
    for (;;) {
        if (worker->workSignal.TryWait()) {
            if (!self->running) {
                break;
            }
            if (worker->job != nullptr && !worker->job->IsEmpty()) {
                (*worker->job)(worker->jobArgument);
            }
            worker->doneSignal.Signal();
            continue;
        }
        // Polls rather than blocks: a stop request that only clears `running`
        // (Thread::KillAllThreads) is seen within one interval.
        worker->PollSleep();
        if (!self->running) {
            break;
        }
    }
    worker->busy = false;
    worker->exitSignal.Signal();
    return 0;
}
