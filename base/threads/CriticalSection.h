#pragma once
// Re-entrant lock: the owning thread may lock again and must unlock as often.
// Never times out. Destroy it only while no thread holds it.
#include "base/threads/SynchronizationPrimitive.h"
#include "platform/os/OSThread.h"

class CriticalSection : public SynchronizationPrimitive {
public:
    CriticalSection();
    ~CriticalSection() override;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    bool Lock() override;  // always true
    void Unlock() override;
    // For debug checks of callers that must hold the lock.
    bool IsHeldByCurrentThread() const;

private:
    OSMutex mutex;
};
