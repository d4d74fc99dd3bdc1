/*
 * Allocates and frees 32-byte aligned buffers, asking for one byte when given zero.
 */
#include "base/files/FileBuffer.h"

#include "base/memory/MemoryAllocation.h"

u8* AllocFileBuffer(u32 size) { return static_cast<u8*>(MemoryAllocation::TryAlloc(size == 0 ? 1 : size, 32)); }

void FreeFileBuffer(void* buffer) { MemoryAllocation::Free(buffer, true); }
