#pragma once
// Decoded copies of textures in memory, the stand-in's texture cache.
//
// A texture is decoded on first use; after GXInvalidateTexAll (or a copy into
// its memory) its bytes are hashed again on the next use and decoded again
// only when they changed. Like the console's texture cache, memory rewritten
// without an invalidation may still draw with the old contents.
#include "platform/os/HostAllocator.h"
#include "platform/os/OSTypes.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace gxi {

struct DecodedTexture {
    struct Level {
        u32 w = 0, h = 0;
        HostVector<u32> texels;  // r | g << 8 | b << 16 | a << 24, rows top to bottom
    };
    HostVector<Level> levels;
    // Every level's rows again as w + 1 texels, the last a copy of the first,
    // level after level (level l from pairStart[l]), so that a bilinear
    // lookup repeating in s reads a row's two texels as one 64-bit word.
    HostVector<u32> pairs;
    HostVector<u32> pairStart;
};

class TexCache {
public:
    // The decoded texture for this memory, or null when the format cannot be sampled.
    std::shared_ptr<const DecodedTexture> Get(const void* data, u32 w, u32 h, u32 format,
                                              u32 levelCount);
    void InvalidateAll();
    void InvalidateRange(const void* data, u32 size);
    void Clear();

private:
    using Key = std::tuple<const void*, u32, u32, u32, u32>;
    struct Entry {
        std::shared_ptr<const DecodedTexture> tex;
        u64 hash = 0;
        u32 size = 0;
        u64 checkedGeneration = 0;
        u64 lastUsed = 0;
    };
    std::map<Key, Entry, std::less<Key>, HostAllocator<std::pair<const Key, Entry>>> entries_;
    u64 generation_ = 1;
};

}  // namespace gxi
