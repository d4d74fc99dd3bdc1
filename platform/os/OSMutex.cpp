#include "platform/os/OSThread.h"
#include "platform/os/OSHostSchedule.h"

// Ownership is tracked beside a plain mutex: the owner re-enters by counting,
// and an unlock from a thread that does not hold the mutex changes nothing.

void OSHostLockWord::LockContended() {
    // Marked contended while anyone may sleep on it, so the unlock wakes one.
    while (state.exchange(2) != 0) state.wait(2);
}

void OSInitMutex(OSMutex* mutex) {
    if (mutex == nullptr) {
        return;
    }
    mutex->owner.store(std::thread::id{});
    mutex->count = 0;
}

void OSLockMutex(OSMutex* mutex) {
    if (mutex == nullptr) {
        return;
    }
    std::thread::id self = std::this_thread::get_id();
    if (mutex->owner.load(std::memory_order_relaxed) == self) {
        ++mutex->count;
        return;
    }
    bool got = mutex->lock.try_lock();
    if (!got && OSHostIsMainThread()) {
        // The holder may be a thread of ours asleep on the virtual clock.
        OSHostMainWaitFor([&] { return got = mutex->lock.try_lock(); });
    }
    // Blocked: idle for the settle until an unlock counts it busy again.
    if (!got) OSHostBlockOnMutex(mutex);
    mutex->owner.store(self, std::memory_order_relaxed);
    mutex->count = 1;
}

BOOL OSTryLockMutex(OSMutex* mutex) {
    if (mutex == nullptr) {
        return 0;
    }
    std::thread::id self = std::this_thread::get_id();
    if (mutex->owner.load(std::memory_order_relaxed) == self) {
        ++mutex->count;
        return 1;
    }
    if (!mutex->lock.try_lock()) {
        return 0;
    }
    mutex->owner.store(self, std::memory_order_relaxed);
    mutex->count = 1;
    return 1;
}

void OSUnlockMutex(OSMutex* mutex) {
    if (mutex == nullptr || mutex->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return;
    }
    if (--mutex->count == 0) {
        mutex->owner.store(std::thread::id{}, std::memory_order_relaxed);
        mutex->lock.unlock();
        // A thread of ours that waited for the lock runs before the main thread goes on.
        if (OSHostMutexUnlocked(mutex)) OSHostSettle();
    }
}
