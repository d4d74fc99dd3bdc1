#pragma once
// The hooks the UI host installs in the middleware engine: every allocation
// and every page of the middleware comes from the UI's own memory (VeskHeap).
// Assert and log hooks exist for the engine's setters and do nothing.
#include <cstdint>

#include "ui_middleware/Engine.h"

class Mutex;

namespace vesk {
class Player;
}

namespace CVesk::ExtFunc {

// The page size handed to the middleware.
constexpr std::uint32_t AllocPageSize = 0x8000;

// Guards the free-page stack: a movie loading on the streamer thread and one
// ticking on the main thread take and return pages at the same time.
Mutex& veskPageMutex();

// Requests of at most 256 bytes after rounding come from the heap's pools,
// the rest from its free-block tree. Null when the heap is exhausted.
void* VeskExternMemAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player* player,
                         const vesk::Engine::AllocInfo& info);
void VeskExternMemFree(void* p);
void VeskExternAssert(const char* expression, const char* file, const char* function, std::int32_t line);
void VeskExternLog(vesk::Engine::LogChannel channel, const char* text);
// Null once all 128 pages are out.
void* VeskExternPageAlloc(vesk::Player* player);
void VeskExternPageFree(void* page, vesk::Player* player);

}  // namespace CVesk::ExtFunc
