#pragma once
// Counting semaphore.
#include "platform/os/OSThread.h"

class Semaphore {
public:
    explicit Semaphore(unsigned count);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    void Wait();     // blocks while the count is 0
    bool TryWait();  // true when the count was above 0 (and has been decremented)

private:
    OSSemaphore semaphore;
};
