#include "base/files/FileBuffer.h"

#include <new>

u8* AllocFileBuffer(u32 size) { return new (std::align_val_t(32), std::nothrow) u8[size == 0 ? 1 : size]; }

void FreeFileBuffer(void* buffer) {
    if (buffer != nullptr) ::operator delete[](buffer, std::align_val_t(32));
}
