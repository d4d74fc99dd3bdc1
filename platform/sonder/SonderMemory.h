#pragma once
// Sonder runtime stand-in: memory and the growable text writer.
//
// Every block the sound code takes from the runtime goes through the two
// hooks, so a game can route it to its sound heap; by default the host's
// allocator serves. Calls are serialised by one lock because a game hook need
// not be thread-safe.
#include "platform/os/OSTypes.h"

using SDR_MEM_ALLOC = void* (*)(u32 bytes);
using SDR_MEM_FREE = void (*)(void* block);

// Installs the allocation hooks; null restores the host's allocator.
void SDR_mem_use_malloc(SDR_MEM_ALLOC fn);
void SDR_mem_use_free(SDR_MEM_FREE fn);

// A block of at least bytes (16-byte aligned with the default hook), or null.
void* SDR_mem_alloc_lock(u32 bytes);
// Frees a block of SDR_mem_alloc_lock; null is ignored.
void SDR_mem_free_lock(void* block);

// Text writer: a buffer that grows as text is appended. Once an allocation
// fails the writer keeps failing and SDR_mem_close returns null.
struct SDR_MEMDUMP;
using HMEMDUMP = SDR_MEMDUMP*;

HMEMDUMP SDR_mem_create();
s32 SDR_mem_printc(HMEMDUMP writer, char c);
s32 SDR_mem_prints(HMEMDUMP writer, const char* text);
s32 SDR_mem_printf(HMEMDUMP writer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Bytes written so far.
u32 SDR_mem_size(HMEMDUMP writer);
// Ends the writer; the text written (plus a NUL after it) in one block of
// SDR_mem_alloc_lock, or null when writing failed. Null writers give null.
char* SDR_mem_close(HMEMDUMP writer);
