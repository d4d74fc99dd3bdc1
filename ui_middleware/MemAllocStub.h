#pragma once
// The single entry through which the middleware takes and returns memory: one
// indirect call to the game's hooks, no lock.
#include "ui_middleware/Engine.h"

namespace vesk {

class MemAllocStub {
public:
    // Null for size 0 and for sizes the hook's 32-bit size cannot carry (the
    // hook is not called). Allocating with no hook set is a fatal error.
    static void* AllocAligned(unsigned long size, unsigned long alignment, Player* player, const char* file,
                              unsigned int line);
    // Null is ignored.
    static void Free(void* block);
};

}  // namespace vesk
