/*
 * Wraps an OSSemaphore for counting signals between threads.
 */
#include "base/threads/Semaphore.h"

#include <climits>

Semaphore::Semaphore(unsigned count) {
    // The count is passed on signed: 3000000000 becomes INT_MAX here.
    OSInitSemaphore(&semaphore, count > unsigned(INT_MAX) ? INT_MAX : s32(count));
}

void Semaphore::Signal() { OSSignalSemaphore(&semaphore); }

void Semaphore::Wait() { OSWaitSemaphore(&semaphore); }

bool Semaphore::TryWait() { return OSTryWaitSemaphore(&semaphore) > 0; }
