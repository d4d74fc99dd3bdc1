#include "ui_middleware/ResourcePollers.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/OSMemory.h"

namespace vesk {

namespace {

std::mutex gPollerLock;
std::vector<std::atomic<const void*>*>* gPollerSlots = nullptr;  // under gPollerLock

}  // namespace

struct ResourcePollers::Registration {
    Registration() {
        const std::lock_guard<std::mutex> hold(gPollerLock);
        if (gPollerSlots == nullptr) gPollerSlots = new std::vector<std::atomic<const void*>*>;
        gPollerSlots->push_back(&slot);
    }
    ~Registration() {
        ms_slot = nullptr;  // no poll outlives its thread
        const std::lock_guard<std::mutex> hold(gPollerLock);
        gPollerSlots->erase(std::find(gPollerSlots->begin(), gPollerSlots->end(), &slot));
    }
    std::atomic<const void*> slot{nullptr};
};

bool ResourcePollers::Available() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    static const bool available = OSEnableProcessBarrier();
    return available;
#endif
}

std::atomic<const void*>& ResourcePollers::Register() {
    thread_local Registration registration;
    ms_slot = &registration.slot;
    return registration.slot;
}

void ResourcePollers::Retire(const void* resource) {
    // Every poller has either stored its slot before the barrier (the scan
    // sees it) or loads the cleared publication after it.
    OSProcessBarrier();
    const std::lock_guard<std::mutex> hold(gPollerLock);
    if (gPollerSlots == nullptr) return;
    for (std::atomic<const void*>* slot : *gPollerSlots) {
        while (slot->load(std::memory_order_acquire) == resource) std::this_thread::yield();
    }
}

}  // namespace vesk
