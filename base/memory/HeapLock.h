#pragma once
// The lock that makes every heap and pool operation indivisible. On the console
// this was "interrupts disabled" (one core); the host runs threads on many cores,
// so each heap and pool holds its own short spin lock. Not re-entrant: heap code
// never takes the same lock twice (pool lock, then tree lock, never the reverse).
#include <atomic>
#include <thread>

class HeapLock {
public:
    void Lock() {
        if (!locked.exchange(true, std::memory_order_acquire)) return;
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
