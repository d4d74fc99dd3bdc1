/*
 * Hands out memory through one replaceable pair of callbacks, which starts as a wrapper over the C
 * library heap. The pair sits in a function-local static guarded by its own mutex. Allocation
 * requests have their alignment normalised first and then go to a copy of the current pair, and
 * releases go to the pair current at that moment. Blocks from an old pair must therefore be
 * released before a new pair with a different heap is installed.
 */
#include "platform/marrow/MarrowAllocator.h"

#include <bit>
#include <cstdlib>
#include <mutex>

#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

void* DefaultAllocate(const char*, s32, std::size_t Alignment, std::size_t Size) {
    if (Size > MaximumDefaultAllocationSize || Alignment > MaximumAllocationAlignment) {
        return nullptr;
    }
    std::size_t alignment = Alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : Alignment;
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes at
    // alignment 16 become 32. A size of 0 becomes one whole unit, so an empty request still gets a
    // block of its own.
    std::size_t size = Size == 0 ? alignment : (Size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, size);
}

void DefaultDeallocate(const char*, s32, void* Memory) { std::free(Memory); }

std::mutex& AllocatorLock() {
    static std::mutex lock;
    return lock;
}

allocator_callbacks& CurrentAllocator() {
    static allocator_callbacks callbacks{DefaultAllocate, DefaultDeallocate};
    return callbacks;
}

}  // namespace

void GetAllocator(allocator_callbacks* Result) {
    if (Result) {
        std::lock_guard<std::mutex> guard(AllocatorLock());
        *Result = CurrentAllocator();
    }
}

void SetAllocator(const allocator_callbacks& Callbacks) {
    std::lock_guard<std::mutex> guard(AllocatorLock());
    CurrentAllocator() = Callbacks;
}

void ResetAllocator() { SetAllocator(allocator_callbacks{DefaultAllocate, DefaultDeallocate}); }

void* CallAllocateCallback(const char* SourceFile, s32 SourceLine, std::size_t Alignment, std::size_t Size) {
    if (Alignment == 0) {
        Log(ErrorLogMessage, MemoryLogMessage, SourceFile, SourceLine, "Alignment of 0 requested; using 4");
        Alignment = 4;
    }
    if (Alignment > MaximumAllocationAlignment) {
        return nullptr;
    }
    // The limit test has to come first, because std::bit_ceil is undefined when the result does
    // not fit. 24 becomes 32, and as the limit 4096 is itself a power of two, rounding cannot pass
    // it.
    Alignment = std::bit_ceil(Alignment);
    allocator_callbacks callbacks;
    // The copy is made under the lock but called outside it, so a callback may itself use this
    // allocator without deadlock.
    GetAllocator(&callbacks);
    return callbacks.Allocate ? callbacks.Allocate(SourceFile, SourceLine, Alignment, Size) : nullptr;
}

void CallDeallocateCallback(const char* SourceFile, s32 SourceLine, void* Memory) {
    if (!Memory) {
        return;
    }
    allocator_callbacks callbacks;
    GetAllocator(&callbacks);
    if (callbacks.Deallocate) {
        callbacks.Deallocate(SourceFile, SourceLine, Memory);
    }
}

}  // namespace marrow
