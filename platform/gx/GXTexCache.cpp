/*
 * Keeps decoded RGBA copies of textures that live in caller memory and decodes again only when the
 * bytes have changed. An entry checked in the current generation is returned without reading
 * memory; otherwise the bytes are hashed, and a differing hash leads to a new decode.
 * InvalidateAll and InvalidateRange make entries stale, so the next Get does that check. Recycle
 * and Adopt form a second path: a caller takes a one-level texture out, fills it, and puts it back
 * with its hash.
 */
#include "platform/gx/GXTexCache.h"

#include "platform/gx/GXTexFormat.h"

#include <algorithm>
#include <cstring>

namespace gxi {

// Eight independent lanes over 64 bytes a step, so the multiplies overlap.
u64 HashBlock(const u8* p, u32 n) {
    u64 h[8];
    // The length is part of every lane's seed, so a short last block starts differently from a
    // full one.
    for (int k = 0; k < 8; ++k) h[k] = 0xcbf29ce484222325ull ^ (n + 0x9e3779b97f4a7c15ull * u64(k));
    u32 i = 0;
    for (; i + 64 <= n; i += 64) {
        for (int k = 0; k < 8; ++k) {
            u64 v;
            std::memcpy(&v, p + i + 8 * k, 8);
            h[k] = (h[k] ^ v) * 0x100000001b3ull;
            // A multiply carries changes only towards higher bits; the shift brings them back down
            // before the next step.
            h[k] ^= h[k] >> 29;
        }
    }
    // The tail goes into lane 0 alone: with n = 70, one 64-byte step runs and 6 bytes are left for
    // here.
    for (; i < n; ++i) h[0] = (h[0] ^ p[i]) * 0x100000001b3ull;
    u64 out = 0;
    for (int k = 0; k < 8; ++k) out = (out ^ h[k]) * 0x100000001b3ull ^ (out >> 31);
    return out;
}

// Yields the same value as HashBytes when blocks holds HashBlock of each kHashBlock piece in order
// and size is the total byte count. Seed and mixing step must stay identical in both.
u64 ChainBlockHashes(const u64* blocks, u32 count, u32 size) {
    u64 h = 0xcbf29ce484222325ull ^ size;
    for (u32 b = 0; b < count; ++b) {
        h = (h ^ blocks[b]) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

u64 HashBytes(const u8* p, u32 size) {
    u64 h = 0xcbf29ce484222325ull ^ size;
    for (u32 at = 0; at < size; at += kHashBlock) {
        h = (h ^ HashBlock(p + at, std::min(kHashBlock, size - at))) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

namespace {

u32 AllLevelsSize(u32 w, u32 h, u32 format, u32 levels) {
    u32 total = 0;
    for (u32 l = 0; l < levels; ++l) {
        total += TexLevelSize(w, h, format);
        // The chain ends at 1x1 whatever levels asks for: 8x2 gives 8x2, 4x1, 2x1, 1x1. Decode
        // stops by the same rule, so the hashed bytes are the decoded ones.
        if (w == 1 && h == 1) break;
        w = std::max(1u, w >> 1);
        h = std::max(1u, h >> 1);
    }
    return total;
}

// One level: RGBA8 straight from its tiles' AR and GB halves, other formats texel by texel.
void DecodeLevel(const u8* data, u32 w, u32 h, u32 format, u32* out) {
    if (format != GX_TF_RGBA8) {
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) out[size_t(y) * w + x] = DecodeTexel(data, w, h, format, x, y);
        }
        return;
    }
    const u32 tilesX = (w + 3) / 4;
    for (u32 y = 0; y < h; ++y) {
        const u8* tiles = data + size_t(y / 4) * tilesX * 64 + (y % 4) * 8;
        for (u32 x = 0; x < w; ++x) {
            // A 4x4 tile takes 64 bytes, A and R pairs in the first 32, G and B in the last 32.
            // For w = 8, texel (5,2) has q = data + 82: A at 82, R at 83, G at 114, B at 115.
            const u8* q = tiles + (x / 4) * 64 + (x % 4) * 2;
            out[size_t(y) * w + x] = PackRGBA(q[1], q[32], q[33], q[0]);
        }
    }
}

std::shared_ptr<DecodedTexture> Decode(const u8* data, u32 w, u32 h, u32 format, u32 levels) {
    auto tex = MakeHostShared<DecodedTexture>();
    size_t pairCount = 0;
    for (u32 l = 0, lw = w, lh = h; l < levels; ++l) {
        pairCount += size_t(lw + 1) * lh;
        if (lw == 1 && lh == 1) break;
        lw = std::max(1u, lw >> 1);
        lh = std::max(1u, lh >> 1);
    }
    const bool withPairs = HasPairs(w, h);
    if (withPairs) tex->pairs.reserve(pairCount);
    tex->levels.reserve(levels);
    for (u32 l = 0; l < levels; ++l) {
        DecodedTexture::Level lv;
        lv.w = w;
        lv.h = h;
        lv.texels.resize(size_t(w) * h);
        DecodeLevel(data, w, h, format, lv.texels.data());
        // Taken before the rows are appended, so it is the index of this level's first pair texel.
        if (withPairs) tex->pairStart.push_back(u32(tex->pairs.size()));
        for (u32 y = 0; y < h && withPairs; ++y) {
            const auto row = lv.texels.begin() + ptrdiff_t(size_t(y) * w);
            tex->pairs.insert(tex->pairs.end(), row, row + w);
            // Repeats the row's first texel, making w + 1 per row: A B C D is stored as A B C D A,
            // and x + 1 stays inside the row at the right edge.
            tex->pairs.push_back(*row);
        }
        tex->levels.push_back(std::move(lv));
        data += TexLevelSize(w, h, format);
        if (w == 1 && h == 1) break;
        w = std::max(1u, w >> 1);
        h = std::max(1u, h >> 1);
    }
    return tex;
}

}  // namespace

std::shared_ptr<const DecodedTexture> TexCache::Get(const void* data, u32 w, u32 h, u32 format,
                                                    u32 levelCount) {
    if (!data || w == 0 || h == 0 || !IsSampledFormat(format)) return nullptr;
    levelCount = std::max(1u, levelCount);
    const Key key{data, w, h, format, levelCount};
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.checkedGeneration == generation_) {
        it->second.lastUsed = generation_;
        return it->second.tex;
    }
    const u32 size = AllLevelsSize(w, h, format, levelCount);
    const u64 hash = HashBytes(static_cast<const u8*>(data), size);
    if (it != entries_.end() && it->second.hash == hash) {
        it->second.checkedGeneration = it->second.lastUsed = generation_;
        return it->second.tex;
    }
    // A changed texture gets a new object, so holders of the old pointer keep their texels intact.
    Entry e;
    e.tex = Decode(static_cast<const u8*>(data), w, h, format, levelCount);
    e.hash = hash;
    e.size = size;
    e.checkedGeneration = e.lastUsed = generation_;
    auto result = e.tex;
    entries_[key] = std::move(e);
    return result;
}

void TexCache::Adopt(const void* data, u32 w, u32 h, u32 format, std::shared_ptr<DecodedTexture> tex, u64 hash) {
    if (!data || !tex) return;
    // Level count 1 matches the key Get builds for 0 or 1 levels. The hash must equal HashBytes
    // over the level's bytes, or the next Get decodes again and replaces tex.
    Entry& e = entries_[Key{data, w, h, format, 1u}];
    e.tex = std::move(tex);
    e.hash = hash;
    e.size = AllLevelsSize(w, h, format, 1);
    e.checkedGeneration = 0;  // checked against memory on the next use
    e.lastUsed = generation_;
}

std::shared_ptr<DecodedTexture> TexCache::Recycle(const void* data, u32 w, u32 h, u32 format) {
    std::shared_ptr<DecodedTexture> tex;
    auto it = entries_.find(Key{data, w, h, format, 1u});
    // A count of 1 means the cache is the sole owner, so the texels may be overwritten. The entry
    // is erased, and Get cannot find the texture until it is adopted.
    if (it != entries_.end() && it->second.tex && it->second.tex.use_count() == 1) {
        tex = std::move(it->second.tex);
        entries_.erase(it);
    } else {
        tex = MakeHostShared<DecodedTexture>();
    }
    ShapeOneLevel(*tex, w, h);
    return tex;
}

// Sets sizes only: reused storage keeps old texels, so the caller must fill both texels and pairs.
void ShapeOneLevel(DecodedTexture& tex, u32 w, u32 h) {
    tex.levels.resize(1);
    tex.levels[0].w = w;
    tex.levels[0].h = h;
    tex.levels[0].texels.resize(size_t(w) * h);
    if (HasPairs(w, h)) {
        tex.pairs.resize(size_t(w + 1) * h);
        tex.pairStart.assign(1, 0u);
    } else {
        tex.pairs.clear();
        tex.pairStart.clear();
    }
}

void TexCache::InvalidateAll() {
    ++generation_;
    // Forget textures not used for a while so freed memory does not pin copies.
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used in generation 10 is dropped at generation 251.
        if (generation_ - it->second.lastUsed > 240) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TexCache::InvalidateRange(const void* data, u32 size) {
    const u8* a = static_cast<const u8*>(data);
    for (auto& [key, e] : entries_) {
        const u8* b = static_cast<const u8*>(std::get<0>(key));
        // Both ranges are half-open: a texture ending exactly where the range starts is left
        // alone.
        if (b < a + size && a < b + e.size) e.checkedGeneration = 0;
    }
}

void TexCache::Clear() { entries_.clear(); }

}  // namespace gxi
