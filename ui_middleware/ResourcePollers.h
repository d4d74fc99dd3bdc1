#pragma once
// Lets a thread poll the game object a resource waits on without the
// resource's lock. A poller names the resource in its thread's slot around
// the poll (plain stores); whoever may free that object first stops
// publishing it, then retires the resource: a process barrier and a wait
// until no slot names it. Without the barrier (or under the thread
// sanitizer, which cannot see it) every poll takes the lock.
#include <atomic>

namespace vesk {

class ResourcePollers {
public:
    static bool Available();
    // The calling thread's slot, made on first use and dropped at its exit.
    static std::atomic<const void*>& Slot() { return ms_slot != nullptr ? *ms_slot : Register(); }
    // Returns once no thread is still inside a poll of resource that began
    // before the caller stopped publishing its object.
    static void Retire(const void* resource);

private:
    struct Registration;
    static std::atomic<const void*>& Register();
    static inline thread_local std::atomic<const void*>* ms_slot = nullptr;
};

}  // namespace vesk
