/*
 * Holds per-thread pointer slots and models disabled interrupts as one process-wide recursive lock
 * plus a depth for each thread. Disable and restore must pair up on the same thread; the hook runs
 * after the outermost restore has released the lock, so it does not hold up other threads.
 */
#include "platform/os/OSThread.h"

#include <atomic>
#include <mutex>

namespace {
thread_local void* tSpecific[OS_THREAD_SPECIFIC_MAX] = {};
thread_local int tInterruptDepth = 0;
std::recursive_mutex gInterruptLock;
std::atomic<OSHostInterruptHook> gInterruptHook{nullptr};
}  // namespace

void* OSGetThreadSpecific(s32 index) {
    if (index < 0 || index >= OS_THREAD_SPECIFIC_MAX) {
        return nullptr;
    }
    return tSpecific[index];
}

void OSSetThreadSpecific(s32 index, void* ptr) {
    if (index >= 0 && index < OS_THREAD_SPECIFIC_MAX) {
        tSpecific[index] = ptr;
    }
}

BOOL OSDisableInterrupts() {
    gInterruptLock.lock();
    return tInterruptDepth++ == 0 ? 1 : 0;
}

BOOL OSRestoreInterrupts(BOOL level) {
    (void)level;
    // Unlocking a recursive mutex that the thread does not own is undefined, so an unmatched
    // restore skips it.
    if (tInterruptDepth > 0) {
        --tInterruptDepth;
        gInterruptLock.unlock();
        if (tInterruptDepth == 0) {
            if (OSHostInterruptHook hook = gInterruptHook.load(std::memory_order_acquire)) {
                hook();
            }
        }
    }
    return tInterruptDepth == 0 ? 1 : 0;
}

bool OSHostInterruptsDisabled() { return tInterruptDepth > 0; }

void OSHostSetInterruptHook(OSHostInterruptHook hook) { gInterruptHook.store(hook, std::memory_order_release); }
