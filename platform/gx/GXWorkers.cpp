#include "platform/gx/GXWorkers.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace gxi {

namespace {

// How long a waiting thread spins before it sleeps: longer than the usual
// gap between the hand-offs of a frame's draws, short enough that an idle
// program does not keep cores busy.
constexpr auto kSpin = std::chrono::microseconds(20);
// A worker whose last wait ended in sleep spins less each time, down to
// this: most gaps between a frame's hand-offs outlast the spin, which then
// only burns the core; a post caught while spinning restores the full spin.
constexpr auto kMinSpin = std::chrono::microseconds(2);

static_assert(sizeof(std::atomic<u32>) == sizeof(u32) && std::atomic<u32>::is_always_lock_free,
              "the kernel waits on the word itself");

// The kernel's wait and wake on a word, called directly: the library's
// atomic wait yields the processor a few times first, a system call each,
// after our own spin has already given the word its time.
void FutexWait(const std::atomic<u32>& a, u32 old) {
    syscall(SYS_futex, reinterpret_cast<const u32*>(&a), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
}

void FutexWakeAll(std::atomic<u32>& a) {
    syscall(SYS_futex, reinterpret_cast<u32*>(&a), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Returns once a no longer holds old: spinning for up to spin first, then
// sleeping with sleepers counted meanwhile (true if it slept). Counted
// before the last look: a thread that changes a and then finds no sleeper
// changed it before that look.
bool AwaitChange(const std::atomic<u32>& a, u32 old, std::atomic<u32>& sleepers,
                 std::chrono::nanoseconds spin = kSpin) {
    if (a.load() != old) return false;
    const auto until = std::chrono::steady_clock::now() + spin;
    do {
        for (int i = 0; i < 32; ++i) {
            if (a.load(std::memory_order_relaxed) != old) {
                (void)a.load();  // orders what follows after the change
                return false;
            }
            _mm_pause();
        }
    } while (std::chrono::steady_clock::now() < until);
    sleepers.fetch_add(1);
    while (a.load() == old) FutexWait(a, old);
    sleepers.fetch_sub(1);
    return true;
}

// After a change of a: wakes its sleepers, if any (no system call otherwise).
void WakeSleepers(std::atomic<u32>& a, const std::atomic<u32>& sleepers) {
    if (sleepers.load()) FutexWakeAll(a);
}

void AwaitZero(const std::atomic<u32>& a, std::atomic<u32>& sleepers) {
    for (u32 v; (v = a.load()) != 0;) AwaitChange(a, v, sleepers);
}

}  // namespace

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Resize(u32 workers) {
    if (workers == Workers()) return;
    Stop();
    quit_.store(false);
    const u32 start = generation_.load();
    wake_ = std::make_unique<Wake[]>(workers);
    for (u32 i = 1; i < workers; ++i) {
        // A new thread waits for the next post, not one made before it started.
        wake_[i - 1].generation.store(start);
        threads_.emplace_back([this, i, start] { Loop(i, start); });
    }
}

void WorkerPool::Stop() {
    if (threads_.empty()) return;
    quit_.store(true);
    const u32 g = generation_.fetch_add(1) + 1;
    for (size_t i = 0; i < threads_.size(); ++i) WakeThread(wake_[i], g);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void WorkerPool::Loop(u32 index, u32 seen) {
    Wake& wake = wake_[index - 1];
    u32 looked = seen;  // the last generation this thread looked at
    std::chrono::nanoseconds spin = kSpin;
    for (;;) {
        // quit_ is set before the stop's wake-up: a thread that woke for a
        // post but looked only after the stop has seen the last wake-up
        // there will be, so it must not wait for another.
        if (quit_.load()) return;
        if (AwaitChange(wake.generation, seen, wake.sleeping, spin)) {
            spin = std::max<std::chrono::nanoseconds>(spin / 2, kMinSpin);
        } else {
            spin = kSpin;
        }
        if (quit_.load()) return;
        seen = wake.generation.load();
        // Counted before looking, so that Finish either sees this thread or
        // this thread sees the job withdrawn.
        active_.fetch_add(1);
        // The post this thread woke for may have been replaced by one that
        // did not ask for it, or already run (a later wake-up for it).
        const u32 g = generation_.load();
        const Job* posted = posted_.load();
        if (g != looked && posted && posted->generation == g && index < posted->workers) {
            const Job j = *posted;
            j.fn(j.ctx, index, j.workers);
            if (j.everyone && pending_.fetch_sub(1) == 1) WakeSleepers(pending_, pendingSleepers_);
        }
        looked = g;
        if (active_.fetch_sub(1) == 1) WakeSleepers(active_, activeSleepers_);
    }
}

void WorkerPool::WakeThread(Wake& w, u32 g) {
    w.generation.store(g);
    NotifyIfSleeping(w);
}

void WorkerPool::NotifyIfSleeping(Wake& w) {
    // After the word's store: a thread either counted itself before its last
    // look at the word (and is woken here), or sees the new word in that look.
    WakeSleepers(w.generation, w.sleeping);
}

void WorkerPool::Post(Fn fn, void* ctx, bool everyone, u32 workers) {
    if (threads_.empty()) return;
    if (workers == 0 || workers > Workers()) workers = Workers();
    // Two slots: a post may replace one that is still running (a batch in
    // flight), and a Finish comes before a slot is used again.
    const u32 g = generation_.load() + 1;
    Job& slot = slots_[g & 1];
    slot = Job{fn, ctx, g, workers, everyone};
    if (everyone) pending_.store(workers - 1);
    posted_.store(&slot);
    generation_.store(g);
    // Every word first: threads still spinning start without waiting for
    // the kernel calls that wake the sleeping ones.
    for (u32 i = 1; i < workers; ++i) wake_[i - 1].generation.store(g);
    for (u32 i = 1; i < workers; ++i) NotifyIfSleeping(wake_[i - 1]);
}

void WorkerPool::Finish() {
    if (threads_.empty()) return;
    const Job* posted = posted_.load();
    if (posted && posted->everyone) AwaitZero(pending_, pendingSleepers_);
    posted_.store(nullptr);
    AwaitZero(active_, activeSleepers_);
}

}  // namespace gxi
