/*
 * Decodes a PNG into a newly created Image. Read creates the libpng structures, connects the
 * callbacks and hands over to Decode, which does the work that can raise libpng errors; Read then
 * destroys the structures whatever Decode returned. An error leaves libpng by a jump back to the
 * setjmp in Decode, where the half-built image and the buffers are released and null is returned.
 */
#include "base/image/PngReader.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "base/files/File.h"
#include "base/files/ZLibBlock.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"
#include "base/image/PngMemory.h"
#include "base/memory/MemoryAllocation.h"

IMAGE_READER_AUTO_REGISTER(PngReader, "png")

namespace {

void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
    File* file = static_cast<File*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFFu || file->Read(data, u32(length)) != length) png_error(png, "Read Error");
}

// libpng's error function must not return, so this jumps to the setjmp in Decode; the message is
// dropped.
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void WarningCallback(png_structp, png_const_charp) {}

// Between setjmp and a possible longjmp only plain pointers are live.
Image* Decode(png_structp png, png_infop info) {
    // Volatile keeps the values of these three pointers defined after the jump: they change
    // between setjmp and longjmp, and the cleanup reads them.
    Image* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    u8* volatile scratch = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        delete image;
        delete[] rows;
        MemoryAllocation::Free(scratch, true);
        return nullptr;
    }
    png_set_user_limits(png, Image::kMaxDimension, Image::kMaxDimension);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 16) png_set_strip_16(png);
    // Grey samples are scaled to the full range, as the ramp palette needs, so 15 of 4 bits
    // becomes 255; palette indices are only spread to one a byte, so 15 stays 15.
    if (bitDepth < 8) {
        if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        else png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Recomputes the row size from the transformations requested above; the size check below
    // depends on it.
    png_read_update_info(png, info);

    int bits;
    int channels;
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: bits = 8; channels = 1; break;
        case PNG_COLOR_TYPE_RGB: bits = 24; channels = 3; break;
        case PNG_COLOR_TYPE_PALETTE: bits = 8; channels = 1; break;
        // Channels counts what libpng delivers and bits what the image stores; they disagree here,
        // which is why this type goes through the scratch buffer.
        case PNG_COLOR_TYPE_GRAY_ALPHA: bits = 32; channels = 2; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: bits = 32; channels = 4; break;
        default: png_error(png, "Unsupported colour type");
    }
    if (!Image::IsValidSize(int(width), int(height), bits) ||
        png_get_rowbytes(png, info) != png_size_t(width) * png_size_t(channels)) {
        png_error(png, "Unsupported size");
    }
    // The rows are zlib data in the file: a header that asks for more rows
    // (each with its filter byte) than the file's bytes can inflate to is corrupt.
    const u64 storedRow = (u64(width) * u64(channels) * u64(bitDepth) + 7) / 8;
    // bitDepth is still the file's own: a 1-bit row of 10 pixels takes (10 + 7) / 8 = 2 bytes, 3
    // with the filter byte.
    if (u64(height) * (storedRow + 1) > ZLibBlock::MaxInflatedSize(static_cast<File*>(png_get_io_ptr(png))->Length())) {
        png_error(png, "Image data beyond the file");
    }
    image = Image::TryCreate(int(width), int(height), bits);
    if (image == nullptr) png_error(png, "Out of memory");
    rows = new png_bytep[height];
    if (channels == 2) {
        scratch = static_cast<u8*>(MemoryAllocation::TryAlloc((unsigned long)(size_t(width) * 2 * height), 16));
        if (scratch == nullptr) png_error(png, "Out of memory");
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = scratch + size_t(y) * width * 2;
    } else {
        // libpng decodes straight into the image, stepping by its pitch.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->pixels + size_t(y) * size_t(image->pitch);
    }
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);

    if (colorType == PNG_COLOR_TYPE_GRAY) {
        for (int i = 0; i < 256; ++i) image->palette[i] = ColorRGBA(u8(i), u8(i), u8(i), 255);
    } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &palette, &count) != 0) {
            for (int i = 0; i < count && i < 256; ++i) {
                image->palette[i] = ColorRGBA(palette[i].red, palette[i].green, palette[i].blue, 255);
            }
        }
    } else if (channels == 2) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const u8* in = rows[y];
            u8* out = image->pixels + size_t(y) * size_t(image->pitch);
            for (png_uint_32 x = 0; x < width; ++x, in += 2, out += 4) {
                // Grey 80 with alpha 128 becomes 80, 80, 80, 128.
                out[0] = out[1] = out[2] = in[0];
                out[3] = in[1];
            }
        }
    }
    delete[] rows;
    MemoryAllocation::Free(scratch, true);
    return image;
}

}  // namespace

Image* PngReader::Read(File* file) {
    if (file == nullptr) return nullptr;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &ErrorCallback, &WarningCallback, nullptr,
                                               &PngMemory::Allocate, &PngMemory::Release);
    if (png == nullptr) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, file, &ReadCallback);
    Image* image = Decode(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
