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
    // Only textures whose level 0 is a power of two both ways repeat so
    // (HasPairs); others leave both empty.
    HostVector<u32> pairs;
    HostVector<u32> pairStart;
};

// The hash the cache keeps of a texture's bytes: blocks of kHashBlock bytes
// hashed on their own (so that a copy can hash its blocks on several
// threads), their hashes then chained in order.
constexpr u32 kHashBlock = 16384;
u64 HashBlock(const u8* p, u32 n);
u64 ChainBlockHashes(const u64* blocks, u32 count, u32 size);
u64 HashBytes(const u8* p, u32 size);  // the two above on one thread

inline bool HasPairs(u32 w, u32 h) { return (w & (w - 1)) == 0 && (h & (h - 1)) == 0; }

// Shapes tex as one level of w x h for a writer to fill (texels, and pairs
// where HasPairs); the contents are left as they were.
void ShapeOneLevel(DecodedTexture& tex, u32 w, u32 h);

class TexCache {
public:
    // The decoded texture for this memory, or null when the format cannot be sampled.
    std::shared_ptr<const DecodedTexture> Get(const void* data, u32 w, u32 h, u32 format,
                                              u32 levelCount);
    // A copy hands over the texels it wrote (one level of w x h at data, whose
    // bytes hash to hash) instead of having them decoded again. Like any
    // write into texture memory they are checked on the next use: bytes the
    // processor changed since are decoded from memory as before.
    void Adopt(const void* data, u32 w, u32 h, u32 format, std::shared_ptr<DecodedTexture> tex, u64 hash);
    // A decoded texture of one level of w x h for a copy to fill: the one the
    // cache holds for this memory when no draw holds it any more, else a new one.
    std::shared_ptr<DecodedTexture> Recycle(const void* data, u32 w, u32 h, u32 format);
    // Room for a copy's block hashes, kept between copies.
    HostVector<u64>& BlockHashes() { return blockHashes_; }
    void InvalidateAll();
    void InvalidateRange(const void* data, u32 size);
    void Clear();

private:
    using Key = std::tuple<const void*, u32, u32, u32, u32>;
    struct Entry {
        std::shared_ptr<DecodedTexture> tex;
        u64 hash = 0;
        u32 size = 0;
        u64 checkedGeneration = 0;
        u64 lastUsed = 0;
    };
    std::map<Key, Entry, std::less<Key>, HostAllocator<std::pair<const Key, Entry>>> entries_;
    u64 generation_ = 1;
    HostVector<u64> blockHashes_;
};

}  // namespace gxi
