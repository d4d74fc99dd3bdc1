#include "platform/gx/GXTexCache.h"

#include "platform/gx/GXTexFormat.h"

#include <algorithm>
#include <cstring>

namespace gxi {

namespace {

u32 AllLevelsSize(u32 w, u32 h, u32 format, u32 levels) {
    u32 total = 0;
    for (u32 l = 0; l < levels; ++l) {
        total += TexLevelSize(w, h, format);
        if (w == 1 && h == 1) break;
        w = std::max(1u, w >> 1);
        h = std::max(1u, h >> 1);
    }
    return total;
}

u64 HashBytes(const u8* p, u32 n) {
    u64 h = 0xcbf29ce484222325ull ^ n;
    u32 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

std::shared_ptr<DecodedTexture> Decode(const u8* data, u32 w, u32 h, u32 format, u32 levels) {
    auto tex = MakeHostShared<DecodedTexture>();
    for (u32 l = 0; l < levels; ++l) {
        DecodedTexture::Level lv;
        lv.w = w;
        lv.h = h;
        lv.texels.resize(size_t(w) * h);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) lv.texels[size_t(y) * w + x] = DecodeTexel(data, w, h, format, x, y);
        }
        tex->pairStart.push_back(u32(tex->pairs.size()));
        for (u32 y = 0; y < h; ++y) {
            const auto row = lv.texels.begin() + ptrdiff_t(size_t(y) * w);
            tex->pairs.insert(tex->pairs.end(), row, row + w);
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
    Entry e;
    e.tex = Decode(static_cast<const u8*>(data), w, h, format, levelCount);
    e.hash = hash;
    e.size = size;
    e.checkedGeneration = e.lastUsed = generation_;
    auto result = e.tex;
    entries_[key] = std::move(e);
    return result;
}

void TexCache::InvalidateAll() {
    ++generation_;
    // Forget textures not used for a while so freed memory does not pin copies.
    for (auto it = entries_.begin(); it != entries_.end();) {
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
        if (b < a + size && a < b + e.size) e.checkedGeneration = 0;
    }
}

void TexCache::Clear() { entries_.clear(); }

}  // namespace gxi
