#pragma once
// The lock that guards every shared table of the middleware: a recursive
// console mutex (the owner may lock again and must unlock as often); waiters
// block. The scheduler is held off while the mutex is set up and released.
#include "platform/os/OSThread.h"

namespace VeskGear {

class BlockingLock {
public:
    BlockingLock();
    ~BlockingLock() = default;  // the embedded mutex ends with the object
    BlockingLock(const BlockingLock&) = delete;
    BlockingLock& operator=(const BlockingLock&) = delete;

    void Lock();
    void Unlock();
    // True when this thread holds the lock: locking again would only count.
    bool IsHeldHere() const { return m_mutex->owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    OSMutex* m_mutex;
    OSMutex m_storage;
};

}  // namespace VeskGear
