#pragma once
// Scoped lock: locks in the constructor, unlocks in the destructor.

namespace VeskGear {

template <typename Lock>
class AutoLock {
public:
    explicit AutoLock(Lock& lock) : m_lock(&lock) { m_lock->Lock(); }
    ~AutoLock() {
        if (m_lock != nullptr) m_lock->Unlock();
    }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    Lock* m_lock;
};

}  // namespace VeskGear
