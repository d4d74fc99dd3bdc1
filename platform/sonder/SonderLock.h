#pragma once
// Sonder runtime stand-in: the runtime's one recursive lock. Every sample,
// stream and driver call and each mixing pass hold it, so the game's worker
// and the mixing thread never see a record half changed; callbacks that run
// under it may call the runtime again.

// Takes and releases the lock (the same thread may take it again).
void SDR_lock();
void SDR_unlock();

// Holds the lock for a scope.
class SonderLock {
public:
    SonderLock() { SDR_lock(); }
    ~SonderLock() { SDR_unlock(); }
    SonderLock(const SonderLock&) = delete;
    SonderLock& operator=(const SonderLock&) = delete;
};
