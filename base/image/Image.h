#pragma once
// An in-memory picture: rows of 1, 4, 8, 16, 24 or 32 bits a pixel, top row
// first, rows not padded; a palette for the indexed depths. Pixel access
// does not check coordinates: x and y must lie inside the image.
#include "base/math/ColorRGBA.h"
#include "platform/os/OSTypes.h"

class Image {
public:
    // Readers refuse pictures beyond these bounds before allocating.
    static constexpr int kMaxDimension = 16384;
    static constexpr u32 kMaxPixelBytes = 64u * 1024u * 1024u;

    // Allocates pixels (not cleared) and, for 1, 4 and 8 bits, a palette of
    // opaque black. An unsupported depth has pitch 0, no pixels and no access.
    Image(int width, int height, int bitsPerPixel);
    // For sizes read from a file: as the constructor, but null when the heap
    // cannot hold the pixels now (a reader refuses the file; the program goes on).
    static Image* TryCreate(int width, int height, int bitsPerPixel);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Bytes of one row for the depth; 0 for an unsupported depth.
    static int CalcPitch(int width, int bitsPerPixel);
    // True when a picture of that size and depth may be allocated.
    static bool IsValidSize(int width, int height, int bitsPerPixel);

    unsigned GetPixel(int x, int y) const { return (this->*getPixel)(x, y); }
    void SetPixel(int x, int y, unsigned value) { (this->*setPixel)(x, y, value); }
    ColorRGBA GetPixelRGBA(int x, int y) const { return (this->*getPixelRGBA)(x, y); }
    // Indexed depths change the palette entry that the pixel selects.
    void SetPixelRGBA(int x, int y, ColorRGBA color) { (this->*setPixelRGBA)(x, y, color); }

    unsigned GetPixel1(int x, int y) const;
    unsigned GetPixel4(int x, int y) const;
    unsigned GetPixel8(int x, int y) const;
    unsigned GetPixel16(int x, int y) const;
    unsigned GetPixel24(int x, int y) const;
    unsigned GetPixel32(int x, int y) const;
    // 1 and 4 bits OR the value into place without clearing.
    void SetPixel1(int x, int y, unsigned value);
    void SetPixel4(int x, int y, unsigned value);
    void SetPixel8(int x, int y, unsigned value);
    void SetPixel16(int x, int y, unsigned value);
    void SetPixel24(int x, int y, unsigned value);
    void SetPixel32(int x, int y, unsigned value);
    ColorRGBA GetPixelRGBA1(int x, int y) const;
    ColorRGBA GetPixelRGBA4(int x, int y) const;
    ColorRGBA GetPixelRGBA8(int x, int y) const;
    ColorRGBA GetPixelRGBA16(int x, int y) const;
    ColorRGBA GetPixelRGBA24(int x, int y) const;
    ColorRGBA GetPixelRGBA32(int x, int y) const;
    void SetPixelRGBA1(int x, int y, ColorRGBA color);
    void SetPixelRGBA4(int x, int y, ColorRGBA color);
    void SetPixelRGBA8(int x, int y, ColorRGBA color);
    void SetPixelRGBA16(int x, int y, ColorRGBA color);
    void SetPixelRGBA24(int x, int y, ColorRGBA color);
    void SetPixelRGBA32(int x, int y, ColorRGBA color);

    int width;
    int height;
    int bitsPerPixel;
    int pitch;
    u8* pixels;
    ColorRGBA* palette;

private:
    // mayFail: pixels the heap cannot hold leave the image without pixels.
    Image(int width, int height, int bitsPerPixel, bool mayFail);
    u8* Row(int y) const { return pixels + size_t(y) * size_t(pitch); }

    unsigned (Image::*getPixel)(int, int) const;
    void (Image::*setPixel)(int, int, unsigned);
    ColorRGBA (Image::*getPixelRGBA)(int, int) const;
    void (Image::*setPixelRGBA)(int, int, ColorRGBA);
};
