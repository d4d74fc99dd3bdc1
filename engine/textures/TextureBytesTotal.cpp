#include "engine/textures/TextureBytesTotal.h"

bool TextureBytesTotal::Take(u64 bytes) {
    u64 now = live.load();
    do {
        if (bytes > limit || now > limit - bytes) return false;
    } while (!live.compare_exchange_weak(now, now + bytes));
    return true;
}

void TextureBytesTotal::Give(u64 bytes) { live -= bytes; }
