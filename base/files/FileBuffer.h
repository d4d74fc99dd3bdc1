#pragma once
// 32-byte aligned byte buffers for drive reads and loaded file images, taken
// in the heap of the calling thread's current memory hint. Their sizes come
// from files: a request the heaps cannot serve answers null and never ends
// the program.
#include "platform/os/OSTypes.h"

// Null when the memory is not there (the out-of-memory callback is not asked).
u8* AllocFileBuffer(u32 size);
// Frees a buffer from AllocFileBuffer; null is ignored.
void FreeFileBuffer(void* buffer);
