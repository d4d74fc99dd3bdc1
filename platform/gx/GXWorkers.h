#pragma once
// The rasteriser's worker threads and the hand-off of one job at a time.
//
// Hand-offs come in quick bursts (a draw's vertices, then its bands), so a
// thread waiting for work or for the others spins for a short while before
// it sleeps: most hand-offs then cost no system call. A worker whose waits
// keep ending in sleep spins less, so long gaps do not burn its core. A job is a plain
// function pointer and context, nothing is allocated per job. Each thread
// waits on a word of its own, so a light job wakes only the threads it
// asks for while the others keep sleeping.
#include "platform/os/OSTypes.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace gxi {

class WorkerPool {
public:
    // fn(ctx, worker, workers): worker 0 is the calling thread, 1.. the threads.
    using Fn = void (*)(void* ctx, u32 worker, u32 workers);

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads and caller together; starts or stops threads to match (no job may be posted).
    void Resize(u32 workers);
    u32 Workers() const { return u32(threads_.size()) + 1; }

    // Offers fn to threads 1 .. workers - 1 (all of them when workers is 0
    // or more than Workers()), which call it with that count; the others
    // are not woken. A new post replaces the old one, whose running calls
    // go on. everyone: each of those threads runs it exactly once, and
    // Finish waits for all of them; else threads that have not started it
    // by Finish skip it (for jobs that take their work from a shared counter).
    void Post(Fn fn, void* ctx, bool everyone, u32 workers = 0);
    // Withdraws the posted job and returns once no thread runs any job.
    void Finish();

private:
    struct Job {
        Fn fn;
        void* ctx;
        u32 generation;
        u32 workers;
        bool everyone;
    };
    // A thread's wake-up word, on a line of its own.
    struct alignas(64) Wake {
        std::atomic<u32> generation{0};  // the last post offered to the thread (or the stop)
        std::atomic<u32> sleeping{0};    // non-zero while the thread sleeps on it (the poster then calls the kernel)
    };
    void Loop(u32 index, u32 seen);
    void Stop();
    void WakeThread(Wake& w, u32 g);
    static void NotifyIfSleeping(Wake& w);

    std::vector<std::thread> threads_;
    std::unique_ptr<Wake[]> wake_;           // per thread (thread i at i - 1)
    Job slots_[2] = {};                      // the posted job and the one it may have replaced
    std::atomic<const Job*> posted_{nullptr};  // a slot while its job is offered
    std::atomic<u32> generation_{0};         // bumped by every post (threads wait on it)
    std::atomic<u32> active_{0};             // threads between taking a look at the job and done
    std::atomic<u32> pending_{0};            // threads still to run an everyone job
    std::atomic<u32> activeSleepers_{0};     // threads asleep waiting for active_ to change (Finish)
    std::atomic<u32> pendingSleepers_{0};    // ... for pending_
    std::atomic<bool> quit_{false};
};

}  // namespace gxi
