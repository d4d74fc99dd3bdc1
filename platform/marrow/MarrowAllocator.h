#pragma once
// The animation runtime's allocator: one pair of callbacks that every part of
// the format code allocates through (the engine may install its own heaps).
#include <cstddef>

#include "platform/os/OSTypes.h"

namespace marrow {

using allocate_function = void* (*)(const char* SourceFile, s32 SourceLine, std::size_t Alignment, std::size_t Size);
using deallocate_function = void (*)(const char* SourceFile, s32 SourceLine, void* Memory);

struct allocator_callbacks {
    allocate_function Allocate;
    deallocate_function Deallocate;
};

// No single request of the default allocator is larger than this: the console
// had 88 MB in all, so a larger request can only come from a damaged file.
constexpr std::size_t MaximumDefaultAllocationSize = std::size_t(256) << 20;
constexpr std::size_t MaximumAllocationAlignment = 4096;

void GetAllocator(allocator_callbacks* Result);
void SetAllocator(const allocator_callbacks& Callbacks);
void ResetAllocator();

// Alignment 0 is logged as an error and taken as 4; other alignments round up
// to a power of two. Null when the request cannot be served.
void* CallAllocateCallback(const char* SourceFile, s32 SourceLine, std::size_t Alignment, std::size_t Size);
// Null is ignored.
void CallDeallocateCallback(const char* SourceFile, s32 SourceLine, void* Memory);

}  // namespace marrow

#define MarrowAllocateAligned(Alignment, Size) ::marrow::CallAllocateCallback(__FILE__, __LINE__, (Alignment), (Size))
#define MarrowDeallocate(Memory) ::marrow::CallDeallocateCallback(__FILE__, __LINE__, (Memory))
