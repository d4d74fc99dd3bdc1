#pragma once
// Re-entrant lock, the same as CriticalSection under another name.
#include "base/threads/SynchronizationPrimitive.h"
#include "platform/os/OSThread.h"

class Mutex : public SynchronizationPrimitive {
public:
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Lock() override;  // always true
    void Unlock() override;

private:
    OSMutex mutex;
};
