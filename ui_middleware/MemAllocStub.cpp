/*
 * Checks memory requests and forwards them to the hooks in EngineConfig, which must be set before
 * the first request that passes the checks.
 */
#include "ui_middleware/MemAllocStub.h"

#include <cstdint>

#include "base/memory/MemoryAllocation.h"
#include "ui_middleware/EngineConfig.h"

namespace vesk {

void* MemAllocStub::AllocAligned(unsigned long size, unsigned long alignment, Player* player, const char* file,
                                 unsigned int line) {
    // The casts below would cut a larger size down: 0x100000010 would become 16 and yield a block
    // far too small for its caller.
    if (size == 0 || size > UINT32_MAX || alignment > UINT32_MAX) return nullptr;
    Engine::MemAllocFunction alloc = EngineConfig::ms_memAllocFunction;
    if (alloc == nullptr) MemoryAllocation::Fatal("UI middleware memory requested before its allocation hook was set");
    return alloc(std::uint32_t(size), std::uint32_t(alignment), player, Engine::AllocInfo{file, line});
}

void MemAllocStub::Free(void* block) {
    if (block == nullptr) return;
    Engine::MemFreeFunction free = EngineConfig::ms_memFreeFunction;
    if (free == nullptr) MemoryAllocation::Fatal("UI middleware memory returned with no free hook set");
    free(block);
}

}  // namespace vesk
