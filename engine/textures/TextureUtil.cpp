/*
 * Converts pixels between plain rows and the tiles the graphics processor reads, in place and one
 * row of tiles at a time. The image functions first reorder channels to A, R, G, B in the
 * texture's memory and then tile it; the opposite way untiles a copy and reorders out of that.
 * Both tiling routines work through the calling thread's scratch buffer, because a band's tiles
 * and its rows occupy the same bytes. Buffers must cover whole tiles. ImageToTexture and
 * TextureToImage add the locking and the size checks around this.
 */
#include "engine/textures/TextureUtil.h"

#include <cstring>
#include <vector>

#include "base/image/Image.h"
#include "engine/textures/TextureBase.h"
#include "platform/os/OSCache.h"

namespace {


// One row of tiles of scratch for the calling thread.
u8* Scratch(size_t bytes) {
    // Each thread has its own buffer, so conversions can run side by side. It grows to the largest
    // request and keeps that size, along with whatever earlier calls left in it.
    thread_local std::vector<u8> buffer;
    if (buffer.size() < bytes) buffer.resize(bytes);
    return buffer.data();
}

// Here w and h are the sides rounded up to whole tiles, tileRowBytes is one pixel row within a
// tile, and rowPitch is one pixel row across the texture. RGB565 at width 10 gives w 12,
// tileRowBytes 8 and rowPitch 24.
struct Rule {
    u32 w, h, log2W, log2H, tileRowBytes, rowPitch;
};

// The tile rule of a one-plane format, false for RGBA8 and formats without one.
bool GenericRule(TextureFormat format, u32 width, u32 height, Rule& r) {
    switch (format) {
    case TEXTURE_FORMAT_I4: case TEXTURE_FORMAT_C4:
        // Two pixels share a byte, so the pitch is half the padded width: width 10 gives 17 / 2 =
        // 8, already a multiple of 4, for 16 pixels.
        r = {TextureUtil::RoundUp(width, 8), TextureUtil::RoundUp(height, 8), 3, 3, 4, ((width + 7) / 2) & ~3u};
        return true;
    case TEXTURE_FORMAT_I8: case TEXTURE_FORMAT_IA4: case TEXTURE_FORMAT_C8:
        r = {TextureUtil::RoundUp(width, 8), TextureUtil::RoundUp(height, 4), 3, 2, 8, TextureUtil::RoundUp(width, 8)};
        return true;
    case TEXTURE_FORMAT_IA8: case TEXTURE_FORMAT_RGB565: case TEXTURE_FORMAT_RGB5A3:
        r = {TextureUtil::RoundUp(width, 4), TextureUtil::RoundUp(height, 4), 2, 2, 8, TextureUtil::RoundUp(width, 4) * 2};
        return true;
    default:
        return false;
    }
}

bool IsRgba8Rule(TextureFormat format) { return format == TEXTURE_FORMAT_RGBA8 || format == TEXTURE_FORMAT_Z24X8; }

// Linear A, R, G, B rows of 4 pixel rows <-> tiles of (A, R) pairs then (G, B) pairs.
void SwizzleRgba8(u8* data, u32 width, u32 height, bool toTiles) {
    const u32 rowBytes = TextureUtil::Rgba8RowBytes(width);
    const u32 tiles = TextureUtil::RoundUp(width, 4) / 4;
    const u32 bandBytes = rowBytes * 4;
    // The band is converted where it stands, so one side must live in scratch memory: the plain
    // rows, in both directions.
    u8* cache = Scratch(bandBytes);
    for (u32 band = 0; band < TextureUtil::RoundUp(height, 4) / 4; ++band) {
        u8* region = data + size_t(band) * bandBytes;
        if (toTiles) std::memcpy(cache, region, bandBytes);
        for (u32 t = 0; t < tiles; ++t) {
            u8* tile = region + size_t(t) * 64;
            for (u32 i = 0; i < 16; ++i) {
                // The index i counts the tile's 16 pixels row by row. Pixel 5 is row 1, column 1:
                // its A and R sit at bytes 10 and 11 of the tile, its G and B at 42 and 43.
                u8* pixel = cache + (i / 4) * rowBytes + (t * 4 + i % 4) * 4;
                if (toTiles) {
                    tile[i * 2] = pixel[0];
                    tile[i * 2 + 1] = pixel[1];
                    tile[32 + i * 2] = pixel[2];
                    tile[32 + i * 2 + 1] = pixel[3];
                } else {
                    pixel[0] = tile[i * 2];
                    pixel[1] = tile[i * 2 + 1];
                    pixel[2] = tile[32 + i * 2];
                    pixel[3] = tile[32 + i * 2 + 1];
                }
            }
        }
        if (!toTiles) std::memcpy(region, cache, bandBytes);
    }
}

// Like SwizzleRgba8 but moving whole tile rows of bytes. Tiles follow each other without gaps, so
// tiled just runs on, while linear jumps by rowPitch within a tile and by tileRowBytes between
// tiles.
void Generic(u8* data, const Rule& r, bool toTiles) {
    const u32 tileRows = 1u << r.log2H;
    const u32 bandBytes = r.rowPitch * tileRows;
    u8* cache = Scratch(bandBytes);
    for (u32 band = 0; band < (r.h >> r.log2H); ++band) {
        u8* region = data + size_t(band) * bandBytes;
        if (toTiles) std::memcpy(cache, region, bandBytes);
        u8* tiled = region;
        for (u32 t = 0; t < (r.w >> r.log2W); ++t) {
            for (u32 y = 0; y < tileRows; ++y) {
                u8* linear = cache + y * r.rowPitch + t * r.tileRowBytes;
                if (toTiles) {
                    std::memcpy(tiled, linear, r.tileRowBytes);
                } else {
                    std::memcpy(linear, tiled, r.tileRowBytes);
                }
                tiled += r.tileRowBytes;
            }
        }
        if (!toTiles) std::memcpy(region, cache, bandBytes);
    }
}

// A format with no rule, such as CMPR, is left untouched. The flush pushes the converted bytes out
// of the processor's cache to memory, where the graphics processor reads them.
void Convert(u8* data, TextureFormat format, u32 width, u32 height, bool toTiles) {
    Rule r;
    if (IsRgba8Rule(format)) {
        SwizzleRgba8(data, width, height, toTiles);
        DCFlushRange(data, TextureUtil::Rgba8RowBytes(width) * TextureUtil::RoundUp(height, 4));
    } else if (GenericRule(format, width, height, r)) {
        Generic(data, r, toTiles);
        DCFlushRange(data, r.rowPitch * r.h);
    }
}

}  // namespace

// Stops as soon as either side is down to 4: 64 x 32 is followed by 32 x 16, 16 x 8 and 8 x 4, so
// 4 levels.
unsigned TextureUtil::GetMipLevelCount(unsigned width, unsigned height) {
    unsigned n = 1;
    while (width > 4 && height > 4) {
        width /= 2;
        height /= 2;
        ++n;
    }
    return n;
}

void TextureUtil::SwizzleTexture(u8* data, TextureFormat format, unsigned width, unsigned height) {
    Convert(data, format, width, height, true);
}

void TextureUtil::UnswizzleTexture(u8* data, TextureFormat format, unsigned width, unsigned height) {
    Convert(data, format, width, height, false);
}

// Takes sides already rounded to whole tiles: a height of 10 with tiles 4 high covers 2 bands and
// leaves the last 2 rows alone. No cache flush is done here.
void TextureUtil::GenericSwizzle(u8* data, unsigned width, unsigned height, unsigned log2TileWidth,
                                 unsigned log2TileHeight, unsigned tileRowBytes, unsigned rowPitch) {
    Generic(data, Rule{width, height, log2TileWidth, log2TileHeight, tileRowBytes, rowPitch}, true);
}

void TextureUtil::GenericUnswizzle(u8* data, unsigned width, unsigned height, unsigned log2TileWidth,
                                   unsigned log2TileHeight, unsigned tileRowBytes, unsigned rowPitch) {
    Generic(data, Rule{width, height, log2TileWidth, log2TileHeight, tileRowBytes, rowPitch}, false);
}

// The dstPitch must equal Rgba8RowBytes(width), because SwizzleTexture works out the row length
// from width alone. The source has no alpha, so 255 makes each pixel opaque.
void TextureUtil::Image24BitToTexture32BitSwizzledARGB(const u8* src, u8* dst, unsigned width, unsigned height,
                                                       unsigned srcPitch, unsigned dstPitch) {
    for (unsigned y = 0; y < height; ++y) {
        const u8* in = src + size_t(y) * srcPitch;
        u8* out = dst + size_t(y) * dstPitch;
        for (unsigned x = 0; x < width; ++x) {
            out[x * 4] = 255;
            out[x * 4 + 1] = in[x * 3];
            out[x * 4 + 2] = in[x * 3 + 1];
            out[x * 4 + 3] = in[x * 3 + 2];
        }
    }
    SwizzleTexture(dst, TEXTURE_FORMAT_RGBA8, width, height);
}

// Alpha moves from last to first: 10 20 30 FF becomes FF 10 20 30.
void TextureUtil::Image32BitToTexture32BitSwizzledARGB(const u8* src, u8* dst, unsigned width, unsigned height,
                                                       unsigned srcPitch, unsigned dstPitch) {
    for (unsigned y = 0; y < height; ++y) {
        const u8* in = src + size_t(y) * srcPitch;
        u8* out = dst + size_t(y) * dstPitch;
        for (unsigned x = 0; x < width; ++x) {
            out[x * 4] = in[x * 4 + 3];
            out[x * 4 + 1] = in[x * 4];
            out[x * 4 + 2] = in[x * 4 + 1];
            out[x * 4 + 3] = in[x * 4 + 2];
        }
    }
    SwizzleTexture(dst, TEXTURE_FORMAT_RGBA8, width, height);
}

// The tiled source covers whole tiles: (width rounded up to 4) x (height
// rounded up to 4) pixels, srcPitch bytes a pixel row; any size converts.
void TextureUtil::Texture32BitSwizzledARGBToImage24Bit(const u8* src, u8* dst, unsigned width, unsigned height,
                                                       unsigned srcPitch, unsigned dstPitch) {
    const u32 rows = TextureUtil::RoundUp(height, 4);
    // Untiling works in place and src is const, so it is done on a copy. The copy takes padded
    // rows: a height of 5 reads 8 rows of srcPitch bytes.
    std::vector<u8> linear(size_t(srcPitch) * rows);
    std::memcpy(linear.data(), src, linear.size());
    UnswizzleTexture(linear.data(), TEXTURE_FORMAT_RGBA8, width, height);
    for (unsigned y = 0; y < height; ++y) {
        const u8* in = linear.data() + size_t(y) * srcPitch;
        u8* out = dst + size_t(y) * dstPitch;
        for (unsigned x = 0; x < width; ++x) {
            out[x * 3] = in[x * 4 + 1];
            out[x * 3 + 1] = in[x * 4 + 2];
            out[x * 3 + 2] = in[x * 4 + 3];
        }
    }
}

// As for 24 bits, but A is kept and returns to the last byte of each pixel.
void TextureUtil::Texture32BitSwizzledARGBToImage32Bit(const u8* src, u8* dst, unsigned width, unsigned height,
                                                       unsigned srcPitch, unsigned dstPitch) {
    const u32 rows = TextureUtil::RoundUp(height, 4);
    std::vector<u8> linear(size_t(srcPitch) * rows);
    std::memcpy(linear.data(), src, linear.size());
    UnswizzleTexture(linear.data(), TEXTURE_FORMAT_RGBA8, width, height);
    for (unsigned y = 0; y < height; ++y) {
        const u8* in = linear.data() + size_t(y) * srcPitch;
        u8* out = dst + size_t(y) * dstPitch;
        for (unsigned x = 0; x < width; ++x) {
            out[x * 4] = in[x * 4 + 1];
            out[x * 4 + 1] = in[x * 4 + 2];
            out[x * 4 + 2] = in[x * 4 + 3];
            out[x * 4 + 3] = in[x * 4];
        }
    }
}

// Rows are (level width rounded up to 4) x 4 bytes apart: the level's own
// tile rows, also for sizes that are not powers of two. An image of another
// width than the level would be tiled by its own width over those rows, so
// it is refused.
void TextureUtil::ImageToTexture(const Image* image, TextureBase<TextureImpl>* texture, unsigned level) {
    TextureImpl* impl = texture ? texture->GetImpl() : nullptr;
    if (image == nullptr || impl == nullptr) return;
    texture->lockMode = TEXTURE_LOCK_WRITE;
    impl->Lock(IRect(), TEXTURE_LOCK_WRITE, level);
    const u32 w = impl->GetWidth() >> level, h = impl->GetHeight() >> level;
    const u32 needed = Rgba8RowBytes(w) * TextureUtil::RoundUp(h, 4);
    // The width must match exactly, but a shorter image is accepted and fills only the upper tile
    // rows. An image that does not fit is dropped without telling the caller.
    const bool fits = u32(image->width) == w && u32(image->height) <= h && needed <= impl->GetLockedSize();
    if (impl->GetFormat() == TEXTURE_FORMAT_RGBA8 && fits && impl->GetLockedData() != nullptr) {
        if (image->bitsPerPixel == 24) {
            Image24BitToTexture32BitSwizzledARGB(image->pixels, impl->GetLockedData(), image->width, image->height,
                                                 image->pitch, Rgba8RowBytes(w));
        } else if (image->bitsPerPixel == 32) {
            Image32BitToTexture32BitSwizzledARGB(image->pixels, impl->GetLockedData(), image->width, image->height,
                                                 image->pitch, Rgba8RowBytes(w));
        }
    }
    impl->Unlock(level);
}

void TextureUtil::TextureToImage(const TextureBase<TextureImpl>* texture, Image* image, unsigned level) {
    TextureImpl* impl = texture ? texture->GetImpl() : nullptr;
    if (image == nullptr || impl == nullptr) return;
    // The lock mode is recorded in the texture itself, so even reading has to cast the const away.
    const_cast<TextureBase<TextureImpl>*>(texture)->lockMode = TEXTURE_LOCK_READ;
    impl->Lock(IRect(), TEXTURE_LOCK_READ, level);
    const u32 w = impl->GetWidth() >> level, h = impl->GetHeight() >> level;
    const u32 needed = Rgba8RowBytes(w) * TextureUtil::RoundUp(h, 4);
    // Here the image may be larger than the level; only its top left w x h pixels are written.
    const bool fits = u32(image->width) >= w && u32(image->height) >= h && needed <= impl->GetLockedSize();
    if (fits && impl->GetLockedData() != nullptr) {
        if (image->bitsPerPixel == 24) {
            Texture32BitSwizzledARGBToImage24Bit(impl->GetLockedData(), image->pixels, w, h, Rgba8RowBytes(w),
                                                 image->pitch);
        } else if (image->bitsPerPixel == 32) {
            Texture32BitSwizzledARGBToImage32Bit(impl->GetLockedData(), image->pixels, w, h, Rgba8RowBytes(w),
                                                 image->pitch);
        }
    }
    impl->Unlock(level);
}
