#pragma once
// The middleware's containers store into what the hook returns: a null block
// ends the program with the out-of-memory fatal error instead.

namespace VeskGear::Private {

[[noreturn]] void OutOfMemory(unsigned long size);

// The block, or the fatal error when it is null.
inline void* Checked(void* block, unsigned long size) {
    if (block == nullptr) OutOfMemory(size);
    return block;
}

}  // namespace VeskGear::Private
