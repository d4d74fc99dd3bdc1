/*
 * Holds the configuration as plain statics and does the checks for Engine's setters. It takes no
 * lock itself, so a store must come through Engine, which holds g_mutex. A refused call returns
 * before its first store and leaves the former values whole.
 */
#include "ui_middleware/EngineConfig.h"

#include <cstdint>

#include "ui_middleware/NullFactory.h"

namespace vesk {

// Constant-initialised: valid before any setter can run.
constinit const Factory* EngineConfig::ms_factory = &NullFactory::ms_instance;
constinit Engine::MemAllocFunction EngineConfig::ms_memAllocFunction = nullptr;
constinit Engine::MemFreeFunction EngineConfig::ms_memFreeFunction = nullptr;
constinit std::uint32_t EngineConfig::ms_pageSize = 0;
constinit Engine::PageAllocFunction EngineConfig::ms_pageAllocFunction = nullptr;
constinit Engine::PageFreeFunction EngineConfig::ms_pageFreeFunction = nullptr;

Result EngineConfig::SetFactory(const Factory* factory) {
    // The fallback spares readers a null test.
    ms_factory = factory != nullptr ? factory : &NullFactory::ms_instance;
    return Result::kOk;
}

Result EngineConfig::SetMemAllocHook(Engine::MemAllocFunction alloc, Engine::MemFreeFunction free) {
    // Unequal null tests mean half a pair. Two nulls pass and clear the hooks, after which a first
    // Start fails.
    if ((alloc == nullptr) != (free == nullptr)) return Result::kFailed;
    ms_memAllocFunction = alloc;
    ms_memFreeFunction = free;
    return Result::kOk;
}

Result EngineConfig::SetPageAllocHook(unsigned long pageSize, Engine::PageAllocFunction alloc,
                                      Engine::PageFreeFunction free) {
    if ((alloc == nullptr) != (free == nullptr)) return Result::kFailed;
    // The stored size is 32-bit: a larger one would be cut to a wrong size.
    if (pageSize < 4096 || (pageSize & (pageSize - 1)) != 0 || pageSize > UINT32_MAX) return Result::kFailed;
    // For the power-of-two test, 8192 & 8191 is 0 and passes, while 6144 & 6143 is 4096 and is
    // refused.
    ms_pageSize = std::uint32_t(pageSize);
    ms_pageAllocFunction = alloc;
    ms_pageFreeFunction = free;
    return Result::kOk;
}

Result EngineConfig::SetLogFilter(unsigned long filter) {
    (void)filter;
    return Result::kNotAvailable;
}

Result EngineConfig::SetLogHook(Engine::LogHook hook) {
    (void)hook;
    return Result::kNotAvailable;
}

Result EngineConfig::SetAssertHook(Engine::AssertHook hook) {
    (void)hook;
    return Result::kNotAvailable;
}

bool EngineConfig::HasPageAllocHook() {
    // The functions are tested too, because clearing them with two nulls still stores a valid page
    // size.
    return ms_pageSize != 0 && ms_pageAllocFunction != nullptr && ms_pageFreeFunction != nullptr;
}

}  // namespace vesk
