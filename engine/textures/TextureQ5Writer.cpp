/*
 * Encodes an image into the bytes of an engine texture file that LoadTextureQ5 can read back. The
 * picture is copied to 32 bits, halved for each further level and encoded, and only then is the
 * header laid out, since its size table needs every level's length.
 */
#include "engine/textures/TextureQ5Writer.h"

#include <cstring>
#include <memory>

#include "base/image/Image.h"
#include "base/image/ImageUtil.h"
#include "engine/textures/TextureEncoder.h"
#include "engine/textures/TextureUtil.h"

namespace {

// High byte first, as the reader expects: 1024 is stored as 00 00 04 00.
void Put32(std::vector<u8>& out, size_t at, u32 v) {
    for (int k = 0; k < 4; ++k) out[at + k] = u8(v >> (24 - 8 * k));
}


}  // namespace

std::vector<u8> TextureQ5Writer::Write(const Image& image, TextureFormat format, bool mips, u32 flags) {
    if (!TextureEncoder::CanEncode(format) || image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        u32(image.width) > kMaxSide || u32(image.height) > kMaxSide) {
        return {};
    }
    const u32 w = u32(image.width), h = u32(image.height);
    const u32 levelCount = mips && TextureUtil::IsPowerOfTwo(w) && TextureUtil::IsPowerOfTwo(h) ? TextureUtil::GetMipLevelCount(w, h) : 1;

    // Every level from 32-bit pixels so that any depth filters alike.
    auto current = std::make_unique<Image>(int(w), int(h), 32);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) current->SetPixelRGBA(int(x), int(y), image.GetPixelRGBA(int(x), int(y)));
    }
    std::vector<std::vector<u8>> levels;
    for (u32 i = 0; i < levelCount; ++i) {
        if (i > 0) {
            auto half = std::make_unique<Image>(current->width / 2, current->height / 2, 32);
            ImageUtil::CreateBoxFilteredMipMap(current.get(), half.get());
            current = std::move(half);
        }
        levels.push_back(TextureEncoder::EncodeLevel(*current, format));
        // One level that cannot be encoded makes the whole result empty, never a partial file.
        if (levels.back().empty()) return {};
    }

    // For 64 x 32 with mips there are 4 levels, so the table takes 16 bytes and the data starts at
    // 80.
    std::vector<u8> out(64 + 4 * levelCount, 0);
    std::memcpy(out.data(), kSignature, 20);
    Put32(out, 20, format);
    Put32(out, 24, w);
    Put32(out, 28, h);
    Put32(out, 32, levelCount);
    Put32(out, 36, flags);
    std::memcpy(out.data() + 40, kWriterTag, sizeof(kWriterTag) - 1);
    for (u32 i = 0; i < levelCount; ++i) Put32(out, 64 + 4 * i, u32(levels[i].size()));
    for (const std::vector<u8>& level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}
