#pragma once
// The configuration the game hands in before the first start. The setters do
// the checks and stores without the lock (Engine's setters wrap them); the
// configuration cannot change while the engine runs, so readers take no lock.
#include <cstdint>

#include "ui_middleware/Engine.h"

namespace vesk {

class EngineConfig {
public:
    static Result SetFactory(const Factory* factory);
    static Result SetMemAllocHook(Engine::MemAllocFunction alloc, Engine::MemFreeFunction free);
    static Result SetPageAllocHook(unsigned long pageSize, Engine::PageAllocFunction alloc,
                                   Engine::PageFreeFunction free);
    static Result SetLogFilter(unsigned long filter);
    static Result SetLogHook(Engine::LogHook hook);
    static Result SetAssertHook(Engine::AssertHook hook);

    // Page size and both page functions are set.
    static bool HasPageAllocHook();

    static const Factory* ms_factory;  // the null factory until set; never null
    static Engine::MemAllocFunction ms_memAllocFunction;
    static Engine::MemFreeFunction ms_memFreeFunction;
    static std::uint32_t ms_pageSize;  // a power of two, at least 4096, once set
    static Engine::PageAllocFunction ms_pageAllocFunction;
    static Engine::PageFreeFunction ms_pageFreeFunction;
};

}  // namespace vesk
