/*
 * Backs RapidXml's pool with heap blocks and turns a refusal into a parse error.
 */
#include "base/xml/RapidPool.h"

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

void* RapidPool::Allocate(std::size_t size) {
    // Without room, TryAlloc is not even called.
    void* block = ScratchArena::DefaultHeapHasRoom(size) ? MemoryAllocation::TryAlloc(size, 16) : nullptr;
    if (block == nullptr) throw rapidxml::parse_error("out of memory", nullptr);
    return block;
}

void RapidPool::Release(void* block) { MemoryAllocation::FreeInline(block); }
