/*
 * Stores a picture as one block of rows plus, for the indexed depths, a palette, and reads or
 * writes single pixels in two ways: as a raw number or as a colour. The constructor picks four
 * member functions by depth, and the inline accessors of the class call through those pointers, so
 * the depth is tested once and not per pixel. Raw and colour access share the same bytes but do
 * not order them alike at 16, 24 and 32 bits, so a value from one must not be fed to the other.
 * For indexed depths the colour functions first read the raw index and then use the palette.
 */
#include "base/image/Image.h"

#include "base/memory/MemoryAllocation.h"

namespace {

// Red sits in the top byte of the 32-bit value and alpha in the lowest.
u8 Red(ColorRGBA c) { return u8(c.value >> 24); }
u8 Green(ColorRGBA c) { return u8(c.value >> 16); }
u8 Blue(ColorRGBA c) { return u8(c.value >> 8); }
u8 Alpha(ColorRGBA c) { return u8(c.value); }

}  // namespace

// Rounds partly used bytes up: 10 pixels of 1 bit take 17 / 8 = 2 bytes, and 5 pixels of 4 bits
// take 6 / 2 = 3.
int Image::CalcPitch(int width, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return (width + 7) / 8;
        case 4: return (width + 1) / 2;
        case 8: return width;
        case 16: return 2 * width;
        case 24: return 3 * width;
        case 32: return 4 * width;
        default: return 0;
    }
}

bool Image::IsValidSize(int width, int height, int bitsPerPixel) {
    // The bounds come first, so that CalcPitch gets a width whose product with 4 fits an int.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
    int pitch = CalcPitch(width, bitsPerPixel);
    // An unsupported depth fails here through its pitch of 0. A 4096 x 4096 picture of 32 bits is
    // exactly 64 MiB and passes; one more row is refused.
    return pitch > 0 && u64(pitch) * u64(height) <= kMaxPixelBytes;
}

Image::Image(int w, int h, int bpp) : Image(w, h, bpp, false) {}

// Tests the pixels and not the new expression, since the private constructor reports a failed
// allocation by leaving them null. An unsupported depth or a height of 0 also ends as null here.
Image* Image::TryCreate(int w, int h, int bpp) {
    Image* image = new Image(w, h, bpp, true);
    if (image->pixels == nullptr) {
        delete image;
        return nullptr;
    }
    return image;
}

Image::Image(int w, int h, int bpp, bool mayFail)
    : width(w),
      height(h),
      bitsPerPixel(bpp),
      pitch(CalcPitch(w, bpp)),
      pixels(nullptr),
      palette(nullptr),
      getPixel(nullptr),
      setPixel(nullptr),
      getPixelRGBA(nullptr),
      setPixelRGBA(nullptr) {
    // The accessor pointers stay null on this path and on the failed allocation below, so no pixel
    // access may follow; callers can test pixels.
    if (pitch <= 0 || height <= 0) {
        pitch = 0;
        return;
    }
    const u64 bytes = u64(pitch) * u64(height);
    if (!mayFail) {
        pixels = new u8[size_t(bytes)];
    } else if ((pixels = static_cast<u8*>(MemoryAllocation::TryAlloc((unsigned long)(bytes), 16))) == nullptr) {
        pitch = 0;
        return;
    }
    // One entry for each index the depth can hold, so an index read from the pixels cannot run
    // past the palette.
    const int entries = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
    if (entries > 0) palette = new ColorRGBA[entries];
    switch (bpp) {
        case 1:
            getPixel = &Image::GetPixel1;
            setPixel = &Image::SetPixel1;
            getPixelRGBA = &Image::GetPixelRGBA1;
            setPixelRGBA = &Image::SetPixelRGBA1;
            break;
        case 4:
            getPixel = &Image::GetPixel4;
            setPixel = &Image::SetPixel4;
            getPixelRGBA = &Image::GetPixelRGBA4;
            setPixelRGBA = &Image::SetPixelRGBA4;
            break;
        case 8:
            getPixel = &Image::GetPixel8;
            setPixel = &Image::SetPixel8;
            getPixelRGBA = &Image::GetPixelRGBA8;
            setPixelRGBA = &Image::SetPixelRGBA8;
            break;
        case 16:
            getPixel = &Image::GetPixel16;
            setPixel = &Image::SetPixel16;
            getPixelRGBA = &Image::GetPixelRGBA16;
            setPixelRGBA = &Image::SetPixelRGBA16;
            break;
        case 24:
            getPixel = &Image::GetPixel24;
            setPixel = &Image::SetPixel24;
            getPixelRGBA = &Image::GetPixelRGBA24;
            setPixelRGBA = &Image::SetPixelRGBA24;
            break;
        case 32:
            getPixel = &Image::GetPixel32;
            setPixel = &Image::SetPixel32;
            getPixelRGBA = &Image::GetPixelRGBA32;
            setPixelRGBA = &Image::SetPixelRGBA32;
            break;
        default: break;
    }
}

Image::~Image() {
    MemoryAllocation::Free(pixels, true);
    delete[] palette;
}

// The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted right by 7 - 2 =
// 5.
unsigned Image::GetPixel1(int x, int y) const { return (Row(y)[x / 8] >> (7 - (x % 8))) & 1u; }

// The even pixel of a pair is in the high half of the byte.
unsigned Image::GetPixel4(int x, int y) const {
    u8 b = Row(y)[x / 2];
    return (x % 2 == 0) ? (b >> 4) : (b & 0x0Fu);
}

unsigned Image::GetPixel8(int x, int y) const { return Row(y)[x]; }

// Low byte first, unlike GetPixelRGBA16: the bytes F8 01 give 0x01F8 here.
unsigned Image::GetPixel16(int x, int y) const {
    const u8* p = Row(y) + 2 * x;
    return unsigned(p[0]) + unsigned(p[1]) * 256u;
}

unsigned Image::GetPixel24(int x, int y) const {
    const u8* p = Row(y) + 3 * x;
    return unsigned(p[0]) + unsigned(p[1]) * 256u + unsigned(p[2]) * 65536u;
}

unsigned Image::GetPixel32(int x, int y) const {
    const u8* p = Row(y) + 4 * x;
    return unsigned(p[0]) + (unsigned(p[1]) << 8) + (unsigned(p[2]) << 16) + (unsigned(p[3]) << 24);
}

// Bits can only be turned on, so a row has to be zeroed before it is filled; writing 0 over a 1
// leaves 1.
void Image::SetPixel1(int x, int y, unsigned value) { Row(y)[x / 8] |= u8((value & 1u) << (7 - (x % 8))); }

// Writing 2 over a stored 5 leaves 7, so each pixel can be set just once after clearing.
void Image::SetPixel4(int x, int y, unsigned value) {
    Row(y)[x / 2] |= u8((x % 2 == 0) ? ((value & 0x0Fu) << 4) : (value & 0x0Fu));
}

void Image::SetPixel8(int x, int y, unsigned value) { Row(y)[x] = u8(value); }

void Image::SetPixel16(int x, int y, unsigned value) {
    u8* p = Row(y) + 2 * x;
    p[0] = u8(value);
    p[1] = u8(value >> 8);
}

void Image::SetPixel24(int x, int y, unsigned value) {
    u8* p = Row(y) + 3 * x;
    p[0] = u8(value);
    p[1] = u8(value >> 8);
    p[2] = u8(value >> 16);
}

void Image::SetPixel32(int x, int y, unsigned value) {
    u8* p = Row(y) + 4 * x;
    p[0] = u8(value);
    p[1] = u8(value >> 8);
    p[2] = u8(value >> 16);
    p[3] = u8(value >> 24);
}

ColorRGBA Image::GetPixelRGBA1(int x, int y) const { return palette[GetPixel1(x, y)]; }
ColorRGBA Image::GetPixelRGBA4(int x, int y) const { return palette[GetPixel4(x, y)]; }
ColorRGBA Image::GetPixelRGBA8(int x, int y) const { return palette[GetPixel8(x, y)]; }

// Takes the high byte first and splits it into 5 bits each of red, green and blue and 1 of alpha.
// The bytes F8 01 give w = 0xF801: red 31 << 3 = 248, green and blue 0, alpha 255. As the low
// three bits stay 0, the brightest channel value is 248.
ColorRGBA Image::GetPixelRGBA16(int x, int y) const {
    const u8* p = Row(y) + 2 * x;
    const unsigned w = (unsigned(p[0]) << 8) | p[1];
    return ColorRGBA(u8(((w >> 11) & 0x1Fu) << 3), u8(((w >> 6) & 0x1Fu) << 3), u8(((w >> 1) & 0x1Fu) << 3),
                     u8((w & 1u) ? 255 : 0));
}

ColorRGBA Image::GetPixelRGBA24(int x, int y) const {
    const u8* p = Row(y) + 3 * x;
    return ColorRGBA(p[0], p[1], p[2], 255);
}

ColorRGBA Image::GetPixelRGBA32(int x, int y) const {
    const u8* p = Row(y) + 4 * x;
    return ColorRGBA(p[0], p[1], p[2], p[3]);
}

// The pixel's index must already be set, as it chooses the entry. The other pixels with that index
// change colour too.
void Image::SetPixelRGBA1(int x, int y, ColorRGBA color) { palette[GetPixel1(x, y)] = color; }
void Image::SetPixelRGBA4(int x, int y, ColorRGBA color) { palette[GetPixel4(x, y)] = color; }
void Image::SetPixelRGBA8(int x, int y, ColorRGBA color) { palette[GetPixel8(x, y)] = color; }

// Drops the low three bits of each colour channel, so red 255 reads back as 248. Alpha survives
// only as fully opaque or not: 254 is stored as 0.
void Image::SetPixelRGBA16(int x, int y, ColorRGBA color) {
    const unsigned w = (unsigned(Red(color) >> 3) << 11) | (unsigned(Green(color) >> 3) << 6) |
                       (unsigned(Blue(color) >> 3) << 1) | (Alpha(color) == 255 ? 1u : 0u);
    u8* p = Row(y) + 2 * x;
    p[0] = u8(w >> 8);
    p[1] = u8(w);
}

// Alpha is not stored; GetPixelRGBA24 reports 255 for it.
void Image::SetPixelRGBA24(int x, int y, ColorRGBA color) {
    u8* p = Row(y) + 3 * x;
    p[0] = Red(color);
    p[1] = Green(color);
    p[2] = Blue(color);
}

// Colour value 0x01020304 is stored as the bytes 1, 2, 3, 4, which GetPixel32 reads back as
// 0x04030201.
void Image::SetPixelRGBA32(int x, int y, ColorRGBA color) {
    u8* p = Row(y) + 4 * x;
    p[0] = Red(color);
    p[1] = Green(color);
    p[2] = Blue(color);
    p[3] = Alpha(color);
}
