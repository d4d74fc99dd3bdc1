#include "platform/os/OSCache.h"

#include <atomic>
#include <cstring>

// A release fence stands for the write-back: what was written before is
// visible to any thread that draws from the range afterwards.
void DCFlushRange(void*, u32) { std::atomic_thread_fence(std::memory_order_release); }
void DCStoreRange(void*, u32) { std::atomic_thread_fence(std::memory_order_release); }
void DCInvalidateRange(void*, u32) { std::atomic_thread_fence(std::memory_order_acquire); }
void DCZeroRange(void* start, u32 bytes) {
    if (start) std::memset(start, 0, bytes);
}

namespace {
std::atomic<bool> gLockedCache{false};
}  // namespace

void LCEnable() { gLockedCache = true; }

void LCDisable() { gLockedCache = false; }

bool LCHostIsEnabled() { return gLockedCache; }
