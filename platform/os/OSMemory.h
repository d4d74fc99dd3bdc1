#pragma once
// Memory arenas: MEM1 (24 MB) and MEM2 (64 MB) are taken from the host once,
// on first use, 32-byte aligned. The heap manager carves its heaps from the
// range [ArenaLo, ArenaHi) and moves ArenaLo past what it took.
#include "platform/os/OSTypes.h"

constexpr u32 OS_MEM1_DEFAULT_SIZE = 24u * 1024 * 1024;
constexpr u32 OS_MEM2_DEFAULT_SIZE = 64u * 1024 * 1024;

// Sets the arena sizes (bytes); only effective before the arenas are first used.
// A size of 0 keeps the console default. The environment variables
// HALC_MEM1_SIZE / HALC_MEM2_SIZE (in MB) are read when this is never called.
void OSSetArenaSizes(u32 mem1Bytes, u32 mem2Bytes);

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* lo);
void OSSetMEM2ArenaLo(void* lo);

// True when p lies inside the MEM1 or MEM2 block taken from the host.
bool OSIsArenaAddress(const void* p);

// Process-wide memory barrier (Linux membarrier, private expedited): on return
// every thread of the process has passed a full barrier. Lets a rare writer
// pair with threads that only use compiler barriers on their fast path.
// OSEnableProcessBarrier registers the process once; false when the host
// cannot do it (then OSProcessBarrier must not be relied on).
bool OSEnableProcessBarrier();
void OSProcessBarrier();
