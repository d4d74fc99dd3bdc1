#include "base/memory/MemCopy.h"

#include <cstring>

// The console claimed whole cache lines before writing them; on the host the C
// library's copies already avoid reading lines they overwrite.
void MemCopy(void* dst, const void* src, unsigned long n) {
    if (dst == src || n == 0) return;
    std::memmove(dst, src, n);
}

void* MemSet(void* dst, int value, unsigned long n) {
    if (n != 0) std::memset(dst, value & 0xFF, n);
    return dst;
}
