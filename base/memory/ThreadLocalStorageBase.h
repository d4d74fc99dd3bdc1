#pragma once
// The per-thread block: zeroed memory held in the thread's OS slot 0. Users
// reserve a fixed slice of it once per program run; the slice's offset is the
// running total of earlier reservations. The console's block was 1024 bytes;
// with 64-bit pointers the memory system's own slices need about 1.2 KB, so the
// host block is 2048 bytes.
#include <atomic>

#include "platform/os/OSTypes.h"

class ThreadLocalStorageBase {
public:
    static constexpr u32 kBlockSize = 2048;
    static std::atomic<u32> globalStackUsage;

    // Reserves bytes (rounded up to 8) and returns the slice's offset; a block
    // that would overflow ends the program.
    static u32 Reserve(u32 bytes);
    // The calling thread's block, or null when it has none.
    static u8* GetBlock();
    // The calling thread's block, created (and released at thread exit) for a
    // thread that was not started through the framework's threads.
    static u8* GetOrCreateBlock();
};
