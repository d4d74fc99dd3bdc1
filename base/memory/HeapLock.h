#pragma once
// The lock that makes every heap and pool operation indivisible. On the console
// this was "interrupts disabled" (one core); the host runs threads on many cores,
// so each heap and pool holds its own short spin lock. Not re-entrant: heap code
// never takes the same lock twice (pool lock, then tree lock, never the reverse).
//
// While the process has a single thread (the C library's flag, which only
// turns false when a thread is created) no other thread can race for the
// lock: it is taken with a plain store instead of a locked exchange, whose
// full fence costs more than the rest of a tree allocation. A lock so taken
// still holds off a thread created later: thread creation publishes the store.
#include <sys/single_threaded.h>

#include <atomic>
#include <thread>

class HeapLock {
public:
    void Lock() {
        if (__libc_single_threaded) {
            // Held already (a signal handler in heap code): wait as before.
            if (!locked.load(std::memory_order_relaxed)) {
                locked.store(true, std::memory_order_relaxed);
                return;
            }
        } else if (!locked.exchange(true, std::memory_order_acquire)) {
            return;
        }
        LockContended();
    }
    void Unlock() { locked.store(false, std::memory_order_release); }

private:
    // Out of line: the spinning and yielding would otherwise cost every
    // caller's fast path its registers.
    [[gnu::noinline, gnu::cold]] void LockContended() {
        for (;;) {
            int spins = 0;
            while (locked.load(std::memory_order_relaxed)) {
                if (++spins < 64) {
                    __builtin_ia32_pause();
                } else {
                    std::this_thread::yield();
                }
            }
            if (!locked.exchange(true, std::memory_order_acquire)) return;
        }
    }

    std::atomic<bool> locked{false};
};

// Scope guard for HeapLock.
class HeapLockScope {
public:
    explicit HeapLockScope(HeapLock& l) : lock(l) { lock.Lock(); }
    ~HeapLockScope() { lock.Unlock(); }
    HeapLockScope(const HeapLockScope&) = delete;
    HeapLockScope& operator=(const HeapLockScope&) = delete;

private:
    HeapLock& lock;
};
