/*
 * Hands out offsets into a fixed-size block that each thread reaches through OS slot 0, and
 * attaches a block to a thread that lacks one.
 */
#include "base/memory/ThreadLocalStorageBase.h"

#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryStartup.h"
#include "platform/os/OSThread.h"

std::atomic<u32> ThreadLocalStorageBase::globalStackUsage{0};

u32 ThreadLocalStorageBase::Reserve(u32 bytes) {
    // 12 bytes take 16, so the next offset stays a multiple of 8.
    u32 size = (bytes + 7u) & ~7u;
    u32 offset = globalStackUsage.fetch_add(size);
    if (offset + size > kBlockSize) {
        MemoryAllocation::Fatal("Per-thread memory block is full");
    }
    return offset;
}

u8* ThreadLocalStorageBase::GetBlock() { return static_cast<u8*>(OSGetThreadSpecific(0)); }

namespace {
// Releases a block that GetOrCreateBlock attached, when its thread ends.
struct ForeignThreadBlock {
    void* block = nullptr;
    ~ForeignThreadBlock() {
        // A slot already cleared or holding another block is left alone.
        if (block != nullptr && OSGetThreadSpecific(0) == block) {
            MemoryStartup::DetachThread();
        }
    }
};
}  // namespace

u8* ThreadLocalStorageBase::GetOrCreateBlock() {
    u8* block = GetBlock();
    if (block != nullptr) return block;
    // Constructed only on threads that arrive here without a block.
    thread_local ForeignThreadBlock guard;
    MemoryStartup::AttachThread();
    guard.block = OSGetThreadSpecific(0);
    return GetBlock();
}
