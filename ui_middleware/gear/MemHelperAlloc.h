#pragma once
// Typed allocation for objects the caller constructs in place: room for count
// objects of T plus extra bytes, alignment 8. Null when the total does not
// fit the hook's 32-bit size (the hook is not called) or the hook fails.
#include <cstdint>

#include "ui_middleware/MemAllocStub.h"

namespace VeskGear {

template <typename T>
void* MemHelperAlloc(unsigned long count, unsigned long extra, vesk::Player* player, const char* file,
                     unsigned int line) {
    if (count > UINT32_MAX / sizeof(T)) return nullptr;
    unsigned long bytes = count * sizeof(T);
    if (extra > UINT32_MAX - bytes) return nullptr;
    return vesk::MemAllocStub::AllocAligned(bytes + extra, 8, player, file, line);
}

}  // namespace VeskGear
