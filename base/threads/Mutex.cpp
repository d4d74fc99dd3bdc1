/*
 * Forwards Lock and Unlock to an OSMutex set up on construction.
 */
#include "base/threads/Mutex.h"

Mutex::Mutex() { OSInitMutex(&mutex); }

Mutex::~Mutex() = default;

bool Mutex::Lock() {
    OSLockMutex(&mutex);
    return true;
}

void Mutex::Unlock() { OSUnlockMutex(&mutex); }
