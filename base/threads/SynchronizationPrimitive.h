#pragma once
// Lock interface shared by CriticalSection and Mutex.

class SynchronizationPrimitive {
public:
    virtual ~SynchronizationPrimitive() = default;
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
};
