/*
 * Forwards locking to an OSMutex and compares the owner recorded in it with the calling thread's
 * id.
 */
#include "base/threads/CriticalSection.h"

CriticalSection::CriticalSection() { OSInitMutex(&mutex); }

CriticalSection::~CriticalSection() = default;

bool CriticalSection::Lock() {
    OSLockMutex(&mutex);
    return true;
}

void CriticalSection::Unlock() { OSUnlockMutex(&mutex); }

bool CriticalSection::IsHeldByCurrentThread() const { return mutex.owner.load() == std::this_thread::get_id(); }
