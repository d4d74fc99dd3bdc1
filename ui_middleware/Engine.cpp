/*
 * Gives outside callers the start state and the configuration setters, each of which takes g_mutex
 * and hands the check and store to EngineConfig. Setters for values a running engine relies on go
 * through WhileStopped, which answers kFailed while the start count is not zero.
 */
#include "ui_middleware/Engine.h"

#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/gear/AutoLock.h"

namespace vesk {

std::atomic<std::int32_t> g_nbOfStartEngineCalls{0};
VeskGear::BlockingLock g_mutex;

namespace {

using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;

// Runs a configuration store under the engine mutex, refused while running.
template <typename Store>
Result WhileStopped(Store store) {
    // Held across both the test and the store: Start takes the same mutex, so the engine cannot
    // begin to run between them.
    Guard hold(g_mutex);
    if (g_nbOfStartEngineCalls.load() != 0) return Result::kFailed;
    return store();
}

}  // namespace

bool Engine::IsInitialized() {
    // Relaxed suffices for a bare answer; the load orders no other memory.
    return g_nbOfStartEngineCalls.load(std::memory_order_relaxed) != 0;
}

const Factory* Engine::GetFactory() {
    return EngineConfig::ms_factory;
}

Result Engine::SetFactory(const Factory* factory) {
    return WhileStopped([&] { return EngineConfig::SetFactory(factory); });
}

Result Engine::SetMemAllocHook(MemAllocFunction alloc, MemFreeFunction free) {
    return WhileStopped([&] { return EngineConfig::SetMemAllocHook(alloc, free); });
}

Result Engine::SetPageAllocHook(unsigned long pageSize, PageAllocFunction alloc, PageFreeFunction free) {
    return WhileStopped([&] { return EngineConfig::SetPageAllocHook(pageSize, alloc, free); });
}

Result Engine::SetLogFilter(unsigned long filter) {
    // No stopped check: EngineConfig stores nothing here.
    Guard hold(g_mutex);
    return EngineConfig::SetLogFilter(filter);
}

Result Engine::SetLogHook(LogHook hook) {
    Guard hold(g_mutex);
    return EngineConfig::SetLogHook(hook);
}

Result Engine::SetAssertHook(AssertHook hook) {
    Guard hold(g_mutex);
    return EngineConfig::SetAssertHook(hook);
}

}  // namespace vesk
