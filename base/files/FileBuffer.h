#pragma once
// 32-byte aligned byte buffers for drive reads and loaded file images, taken
// in the heap of the calling thread's current memory hint.
#include "platform/os/OSTypes.h"

// Null when the memory is not there.
u8* AllocFileBuffer(u32 size);
// Frees a buffer from AllocFileBuffer; null is ignored.
void FreeFileBuffer(void* buffer);
