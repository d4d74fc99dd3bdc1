#include "platform/gx/GXWorkers.h"

#include <chrono>

#include <immintrin.h>

namespace gxi {

namespace {

// How long a waiting thread spins before it sleeps: longer than the usual
// gap between the hand-offs of a frame's draws, short enough that an idle
// program does not keep cores busy.
constexpr auto kSpin = std::chrono::microseconds(20);

// Returns once a no longer holds old: spinning first, then sleeping.
void AwaitChange(const std::atomic<u32>& a, u32 old) {
    if (a.load() != old) return;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    do {
        for (int i = 0; i < 32; ++i) {
            if (a.load(std::memory_order_relaxed) != old) {
                (void)a.load();  // orders what follows after the change
                return;
            }
            _mm_pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    a.wait(old);
}

void AwaitZero(const std::atomic<u32>& a) {
    for (u32 v; (v = a.load()) != 0;) AwaitChange(a, v);
}

}  // namespace

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Resize(u32 workers) {
    if (workers == Workers()) return;
    Stop();
    quit_.store(false);
    const u32 start = generation_.load();
    for (u32 i = 1; i < workers; ++i) {
        // A new thread waits for the next post, not one made before it started.
        threads_.emplace_back([this, i, workers, start] { Loop(i, workers, start); });
    }
}

void WorkerPool::Stop() {
    if (threads_.empty()) return;
    quit_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void WorkerPool::Loop(u32 index, u32 workers, u32 seen) {
    for (;;) {
        // quit_ is set before the stop's generation: a thread that woke for
        // a post but looked only after the stop has seen the last generation
        // there will be, so it must not wait for another.
        if (quit_.load()) return;
        AwaitChange(generation_, seen);
        if (quit_.load()) return;
        // Counted before looking, so that Finish either sees this thread or
        // this thread sees the job withdrawn.
        active_.fetch_add(1);
        const u32 g = generation_.load();
        const Job* posted = posted_.load();
        if (posted && posted->generation == g) {
            const Job j = *posted;
            j.fn(j.ctx, index, workers);
            if (j.everyone && pending_.fetch_sub(1) == 1) pending_.notify_all();
        }
        seen = g;
        if (active_.fetch_sub(1) == 1) active_.notify_all();
    }
}

void WorkerPool::Post(Fn fn, void* ctx, bool everyone) {
    if (threads_.empty()) return;
    // Two slots: a post may replace one that is still running (a batch in
    // flight), and a Finish comes before a slot is used again.
    const u32 g = generation_.load() + 1;
    Job& slot = slots_[g & 1];
    slot = Job{fn, ctx, g, everyone};
    if (everyone) pending_.store(u32(threads_.size()));
    posted_.store(&slot);
    generation_.store(g);
    generation_.notify_all();
}

void WorkerPool::Finish() {
    if (threads_.empty()) return;
    const Job* posted = posted_.load();
    if (posted && posted->everyone) AwaitZero(pending_);
    posted_.store(nullptr);
    AwaitZero(active_);
}

}  // namespace gxi
