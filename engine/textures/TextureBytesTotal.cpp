/*
 * One mutex makes Take's test and update a single step; each Give must return the bytes its Take
 * counted.
 */
#include "engine/textures/TextureBytesTotal.h"

bool TextureBytesTotal::Take(u64 bytes) {
    const std::lock_guard<std::mutex> guard(lock);
    // Testing bytes > limit first keeps limit - bytes from wrapping. With limit 100 and live 80,
    // 30 is refused because 80 > 70.
    if (count >= maxCount || bytes > limit || live > limit - bytes) return false;
    live += bytes;
    ++count;
    return true;
}

void TextureBytesTotal::Give(u64 bytes) {
    const std::lock_guard<std::mutex> guard(lock);
    live -= bytes;
    --count;
}

u64 TextureBytesTotal::GetLiveBytes() const {
    const std::lock_guard<std::mutex> guard(lock);
    return live;
}

u32 TextureBytesTotal::GetLiveCount() const {
    const std::lock_guard<std::mutex> guard(lock);
    return count;
}
