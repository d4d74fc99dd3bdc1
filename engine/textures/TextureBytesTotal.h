#pragma once
// The storage bytes that all live textures of one kind may hold together.
// A texture counts its bytes in while it is made and gives them back when its
// storage goes (TextureImpl); a texture past the total is not made. Any
// thread may take and give.
#include <atomic>

#include "platform/os/OSTypes.h"

class TextureBytesTotal {
public:
    explicit constexpr TextureBytesTotal(u64 limit_) : limit(limit_) {}
    TextureBytesTotal(const TextureBytesTotal&) = delete;
    TextureBytesTotal& operator=(const TextureBytesTotal&) = delete;

    // Counts bytes in when they fit beside what is live; false (nothing
    // counted) when they do not.
    bool Take(u64 bytes);
    void Give(u64 bytes);

    u64 GetLimit() const { return limit; }
    u64 GetLiveBytes() const { return live.load(); }

private:
    const u64 limit;
    std::atomic<u64> live{0};
};
