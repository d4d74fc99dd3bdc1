#include "base/threads/CriticalSection.h"

CriticalSection::CriticalSection() { OSInitMutex(&mutex); }

CriticalSection::~CriticalSection() = default;

bool CriticalSection::Lock() {
    OSLockMutex(&mutex);
    return true;
}

void CriticalSection::Unlock() { OSUnlockMutex(&mutex); }
