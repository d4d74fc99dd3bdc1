#include "platform/os/OSThread.h"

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
    std::unique_lock<std::mutex> guard(sem->lock);
    sem->changed.wait(guard, [&] { return sem->count > 0; });
    return sem->count--;
}

s32 OSTryWaitSemaphore(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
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
        std::lock_guard<std::mutex> guard(sem->lock);
        previous = sem->count++;
    }
    sem->changed.notify_one();
    return previous;
}

s32 OSGetSemaphoreCount(OSSemaphore* sem) {
    if (sem == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(sem->lock);
    return sem->count;
}
