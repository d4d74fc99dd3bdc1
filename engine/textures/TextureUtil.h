#pragma once
// Conversions between images (linear rows; pixel bytes R, G, B[, A]) and the
// graphics processor's tiled texture layouts, and mip level counts.
//
// Scratch space is per call (per thread), sized to one row of tiles, so
// pictures of any width convert, and loads on several threads never share it.
#include "engine/textures/TextureImpl.h"
#include "platform/os/OSTypes.h"

class Image;
template <class Impl>
class TextureBase;

class TextureUtil {
public:
    // RGBA8 textures only: 24- and 32-bit images (other combinations write nothing).
    static void ImageToTexture(const Image* image, TextureBase<TextureImpl>* texture, unsigned level);
    // Reads the level as RGBA8 into a 24- or 32-bit image of the level's size.
    static void TextureToImage(const TextureBase<TextureImpl>* texture, Image* image, unsigned level);
    // 1, then one more per halving while both sides are over 4.
    static unsigned GetMipLevelCount(unsigned width, unsigned height);
    static unsigned TextureFlags(unsigned) { return 0; }
    static bool IsPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }
    static u32 RoundUp(u32 v, u32 multiple) { return (v + multiple - 1) / multiple * multiple; }

    // In place, linear rows to tiles and back; formats without a tile rule
    // (CMPR and the rest) are left as they are.
    static void SwizzleTexture(u8* data, TextureFormat format, unsigned width, unsigned height);
    static void UnswizzleTexture(u8* data, TextureFormat format, unsigned width, unsigned height);
    static void GenericSwizzle(u8* data, unsigned width, unsigned height, unsigned log2TileWidth,
                               unsigned log2TileHeight, unsigned tileRowBytes, unsigned rowPitch);
    static void GenericUnswizzle(u8* data, unsigned width, unsigned height, unsigned log2TileWidth,
                                 unsigned log2TileHeight, unsigned tileRowBytes, unsigned rowPitch);

    static void Image24BitToTexture32BitSwizzledARGB(const u8* src, u8* dst, unsigned width, unsigned height,
                                                     unsigned srcPitch, unsigned dstPitch);
    static void Image32BitToTexture32BitSwizzledARGB(const u8* src, u8* dst, unsigned width, unsigned height,
                                                     unsigned srcPitch, unsigned dstPitch);
    static void Texture32BitSwizzledARGBToImage24Bit(const u8* src, u8* dst, unsigned width, unsigned height,
                                                     unsigned srcPitch, unsigned dstPitch);
    static void Texture32BitSwizzledARGBToImage32Bit(const u8* src, u8* dst, unsigned width, unsigned height,
                                                     unsigned srcPitch, unsigned dstPitch);

    // Bytes of one linear (and tiled) RGBA8 row: width rounded up to 4, 4 bytes a pixel.
    static unsigned Rgba8RowBytes(unsigned width) { return ((width + 3) & ~3u) * 4; }
};
