#pragma once
// The storage bytes that all live textures of one kind may hold together,
// and how many of them may live (each also keeps its handle, its record and
// its name outside the storage). A texture counts itself in while it is made
// and gives its share back when its storage goes (TextureImpl); a texture
// past either is not made. Any thread may take and give.
#include <atomic>
#include <mutex>

#include "platform/os/OSTypes.h"

class TextureBytesTotal {
public:
    constexpr TextureBytesTotal(u64 limit_, u32 maxCount_) : limit(limit_), maxCount(maxCount_) {}
    TextureBytesTotal(const TextureBytesTotal&) = delete;
    TextureBytesTotal& operator=(const TextureBytesTotal&) = delete;

    // Counts one texture of bytes in when it fits beside what is live;
    // false (nothing counted) when it does not.
    bool Take(u64 bytes);
    void Give(u64 bytes);

    u64 GetLimit() const { return limit; }
    u64 GetLiveBytes() const;
    u32 GetLiveCount() const;

private:
    const u64 limit;
    const u32 maxCount;
    mutable std::mutex lock;
    u64 live = 0;
    u32 count = 0;
};
