#pragma once
// The static entry of the UI middleware: configuration setters (refused while
// the engine runs), the start state and the hook types. Setters take g_mutex.
// Start and Shutdown count; the first and last create and destroy the
// engine's process-wide state (EngineState.h).
#include <atomic>
#include <cstdint>

#include "ui_middleware/Result.h"
#include "ui_middleware/gear/BlockingLock.h"

namespace vesk {

class Factory;
class Player;

class Engine {
public:
    // Where an allocation was requested; the middleware passes null and 0.
    struct AllocInfo {
        const char* file = nullptr;
        unsigned line = 0;
    };
    // Channels of the log hook's signature; this build never logs.
    enum LogChannel : int { kLogInfo, kLogWarning, kLogError };

    using MemAllocFunction = void* (*)(std::uint32_t size, std::uint32_t alignment, Player* player,
                                       const AllocInfo& info);
    using MemFreeFunction = void (*)(void* block);
    using PageAllocFunction = void* (*)(Player* player);
    using PageFreeFunction = void (*)(void* page, Player* player);
    using LogHook = void (*)(LogChannel channel, const char* text);
    using AssertHook = void (*)(const char* expression, const char* file, const char* function,
                                std::int32_t line);

    // The start count is not zero; read without the lock.
    static bool IsInitialized();
    // Never null; read without the lock.
    static const Factory* GetFactory();

    // 0; -1 when the memory hooks are missing at the first start.
    static Result Start();
    // The last one destroys the engine's state; without a start it does nothing.
    static void Shutdown();

    // -1 while running; null selects the null factory.
    static Result SetFactory(const Factory* factory);
    // -1 while running or when exactly one function is null; both null clears.
    static Result SetMemAllocHook(MemAllocFunction alloc, MemFreeFunction free);
    // -1 while running, for exactly one null function, and for a page size
    // below 4096, not a power of two or above 32 bits.
    static Result SetPageAllocHook(unsigned long pageSize, PageAllocFunction alloc, PageFreeFunction free);
    // Not available in this build: always -20, nothing stored.
    static Result SetLogFilter(unsigned long filter);
    static Result SetLogHook(LogHook hook);
    static Result SetAssertHook(AssertHook hook);
};

// The engine's start count: running while not zero.
extern std::atomic<std::int32_t> g_nbOfStartEngineCalls;
// Guards the start count, the engine's shared state and every setter.
extern VeskGear::BlockingLock g_mutex;

}  // namespace vesk
