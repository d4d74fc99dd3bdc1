/*
 * Sets up, takes and releases the mutex stored in the object; the constructor masks interrupts
 * around its scheduler calls and restores them before the mutex setup.
 */
#include "ui_middleware/gear/BlockingLock.h"

namespace VeskGear {

BlockingLock::BlockingLock() : m_mutex(&m_storage) {
    BOOL level = OSDisableInterrupts();
    OSDisableScheduler();
    OSRestoreInterrupts(level);
    OSInitMutex(m_mutex);
    level = OSDisableInterrupts();
    OSEnableScheduler();
    OSRestoreInterrupts(level);
}

void BlockingLock::Lock() {
    OSLockMutex(m_mutex);
}

void BlockingLock::Unlock() {
    OSDisableScheduler();
    OSUnlockMutex(m_mutex);
    OSEnableScheduler();
}

}  // namespace VeskGear
