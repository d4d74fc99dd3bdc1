/*
 * Guards a plain count with the semaphore's own mutex and hands the waiting to the host scheduler,
 * so that the main thread and the threads it signals take turns. A null semaphore gives -1
 * throughout.
 */
#include "platform/os/OSThread.h"
#include "platform/os/OSHostSchedule.h"

void OSInitSemaphore(OSSemaphore* sem, s32 count) {
    if (sem == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(sem->lock);
    sem->count = count;
}

s32 OSWaitSemaphore(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
    // The predicate drops the lock when it returns, so another thread may take the last count
    // before the lock is taken again; that is why the count is tested once more below.
    OSHostMainWaitFor([&] {
        std::lock_guard<std::mutex> guard(sem->lock);
        return sem->count > 0;
    });
    std::unique_lock<std::mutex> guard(sem->lock);
    if (sem->count == 0) OSHostBlockOnSemaphore(sem, guard);
    return sem->count--;
}

s32 OSTryWaitSemaphore(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
    // The main thread looks only once the threads that could signal are idle.
    OSHostSettle();
    std::lock_guard<std::mutex> guard(sem->lock);
    s32 previous = sem->count;
    if (previous > 0) {
        --sem->count;
    }
    return previous;
}

s32 OSSignalSemaphore(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
    s32 previous;
    {
        // The guard ends with this block, because a woken waiter needs the lock while the
        // signaller settles.
        std::lock_guard<std::mutex> guard(sem->lock);
        previous = sem->count++;
        OSHostSemaphoreSignalled(sem);
    }
    sem->changed.notify_all();
    // Work handed over by the main thread runs before it goes on.
    OSHostSettle();
    return previous;
}

s32 OSGetSemaphoreCount(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(sem->lock);
    return sem->count;
}
