#include "base/memory/MemoryStartup.h"

#include <atomic>
#include <new>

#include "base/memory/HeapManager.h"
#include "base/memory/MemCopy.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/StackSize.h"
#include "base/memory/ThreadLocalStorageBase.h"
#include "platform/os/OSThread.h"

namespace {
std::atomic<bool> gStarted{false};
}  // namespace

MemoryStartup::MemoryStartup() {
    HeapManager::Init();
    // Slices of the per-thread block, in a fixed order for every thread.
    HeapManager::ReserveThreadStorage();
    MemoryHint::ReserveThreadStorage();
    StackSize::ReserveThreadStorage();
    // From here on allocations work; the starting thread's block is one of them.
    gStarted.store(true, std::memory_order_release);
    AttachThread();
}

void MemoryStartup::Ensure() {
    if (gStarted.load(std::memory_order_acquire)) return;
    // Never destroyed: memory may still be freed after the last static destructor.
    alignas(MemoryStartup) static unsigned char storage[sizeof(MemoryStartup)];
    static MemoryStartup* startup = new (storage) MemoryStartup();
    (void)startup;
}

bool MemoryStartup::IsStarted() { return gStarted.load(std::memory_order_acquire); }

void MemoryStartup::AttachThread() {
    Ensure();
    if (OSGetThreadSpecific(0) != nullptr) return;
    // 16-byte alignment: the block's slices hold pointers.
    void* block = HeapManager::DoAllocate(ThreadLocalStorageBase::kBlockSize, 16, 0, false, AllocationDefault);
    if (block == nullptr) {
        MemoryAllocation::OutOfMemory(ThreadLocalStorageBase::kBlockSize, 0);
    }
    MemSet(block, 0, ThreadLocalStorageBase::kBlockSize);
    OSSetThreadSpecific(0, block);
    OnThreadStart();
    StackSize::OnThreadStart();
}

void MemoryStartup::DetachThread() {
    void* block = OSGetThreadSpecific(0);
    if (block == nullptr) return;
    StackSize::OnThreadTerminated();
    OnThreadTermination();
    OSSetThreadSpecific(0, nullptr);
    HeapManager::DoFree(block, false);
}

void MemoryStartup::OnThreadStart() {
    HeapManager::OnThreadStart();
    MemoryHint::OnThreadStart();
}

void MemoryStartup::OnThreadTermination() {
    MemoryHint::OnThreadTermination();
    HeapManager::OnThreadTermination();
}
