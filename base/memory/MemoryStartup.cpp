#include "base/memory/MemoryStartup.h"

#include <atomic>
#include <cstdlib>

#include "base/memory/HeapManager.h"
#include "base/memory/MemCopy.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/StackSize.h"
#include "base/memory/ThreadLocalStorageBase.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"

namespace {

// 16-byte alignment: the block's slices hold pointers.
void* NewThreadBlock() {
    void* block = HeapManager::DoAllocate(ThreadLocalStorageBase::kBlockSize, 16, 0, false, AllocationDefault);
    if (block == nullptr) MemoryAllocation::OutOfMemory(ThreadLocalStorageBase::kBlockSize, 0);
    MemSet(block, 0, ThreadLocalStorageBase::kBlockSize);
    return block;
}

// A block made while the heaps were down came from the C library.
void FreeThreadBlock(void* block) {
    if (!HeapManager::DoFree(block, false) && !OSIsArenaAddress(block)) std::free(block);
}

}  // namespace

MemoryStartup::MemoryStartup() {
    HeapManager::Init();
    block = NewThreadBlock();
    OSSetThreadSpecific(0, block);
    ThreadLocalStorageBase::globalStackUsage = 0;
    // Slices of the per-thread block, in a fixed order for every thread.
    HeapManager::ReserveThreadStorage();
    MemoryHint::ReserveThreadStorage();
    StackSize::ReserveThreadStorage();
    HeapManager::InitUserHeaps();
    MemoryHint::Init();
    StackSize::OnThreadStart();
}

MemoryStartup::~MemoryStartup() {
    StackSize::OnThreadTerminated();
    HeapManager::PreExit();
    MemoryHint::Exit();
    HeapManager::ExitUserHeaps();
    HeapManager::DoFree(block, false);
    block = nullptr;
    OSSetThreadSpecific(0, nullptr);
    HeapManager::Exit();
}

void MemoryStartup::AttachThread() {
    if (OSGetThreadSpecific(0) != nullptr) return;
    OSSetThreadSpecific(0, NewThreadBlock());
    OnThreadStart();
    StackSize::OnThreadStart();
}

void MemoryStartup::DetachThread() {
    void* block = OSGetThreadSpecific(0);
    if (block == nullptr) return;
    StackSize::OnThreadTerminated();
    OnThreadTermination();
    OSSetThreadSpecific(0, nullptr);
    FreeThreadBlock(block);
}

void MemoryStartup::OnThreadStart() {
    HeapManager::OnThreadStart();
    MemoryHint::OnThreadStart();
}

void MemoryStartup::OnThreadTermination() {
    MemoryHint::OnThreadTermination();
    HeapManager::OnThreadTermination();
}

void MemoryStartup::StaticInitializersDone() {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) OSReport("static initializers done\n");
}

extern "C" void __init_user() {
    // Constructed once; its destructor is the first static one registered,
    // so it runs after every other.
    static MemoryStartup startup;
    OSReport("Calling static initializers...\n");
}

namespace {

// Priority 101, the first a program may use: before every static initialiser
// of the program, whatever the link order.
[[gnu::constructor(101), gnu::used]] void RunInitUser() { __init_user(); }

}  // namespace
