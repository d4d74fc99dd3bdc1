#pragma once
// A lock for short sections that are almost never contended: taking it is one
// atomic exchange and releasing it one store, where a mutex pays two atomic
// operations and a library call. A waiter spins briefly, then yields.
// Not re-entrant. Meets BasicLockable, so std::lock_guard takes it.
#include <atomic>
#include <thread>

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() {
        for (int spins = 0; held.exchange(true, std::memory_order_acquire); ++spins) {
            // Wait on a plain read, so the cache line is not bounced while held.
            while (held.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
            }
        }
    }
    void unlock() { held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held{false};
};
