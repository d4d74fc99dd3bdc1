/*
 * Encodes an Image as a non-interlaced PNG with 8 bits a channel. Write sets up the libpng
 * structures and callbacks, Encode describes the image and passes its rows on, and the bytes reach
 * the file through WriteCallback. A short write or a library error jumps back to the setjmp in
 * Encode, which frees its buffers and returns false; bytes already written stay in the file.
 */
#include "base/image/PngWriter.h"

#include <csetjmp>

#include <png.h>

#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"
#include "base/image/PngMemory.h"

IMAGE_WRITER_AUTO_REGISTER(PngWriter, "png")

namespace {

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
    File* file = static_cast<File*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFFu || file->Write(data, u32(length)) != length) png_error(png, "Write Error");
}

// Has to exist although it does nothing: given a null flush function, libpng would use its
// default, which treats the io pointer as a C FILE.
void FlushCallback(png_structp) {}

void PngWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWriteWarning(png_structp, png_const_charp) {}

bool Encode(png_structp png, png_infop info, Image* image) {
    // Volatile, because the cleanup after a jump reads values assigned since setjmp.
    png_bytep* volatile rows = nullptr;
    u8* volatile converted = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        delete[] rows;
        delete[] converted;
        return false;
    }
    const int bits = image->bitsPerPixel;
    const png_uint_32 width = png_uint_32(image->width);
    const png_uint_32 height = png_uint_32(image->height);
    const int colorType = bits == 8 ? PNG_COLOR_TYPE_PALETTE : bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (bits == 8) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) {
            // Red is the top byte: 0x11223344 gives 0x11, 0x22, 0x33, and the alpha 0x44 is not
            // written.
            const u32 c = image->palette[i].value;
            palette[i].red = png_byte(c >> 24);
            palette[i].green = png_byte(c >> 16);
            palette[i].blue = png_byte(c >> 8);
        }
        png_set_PLTE(png, info, palette, 256);
    }
    rows = new png_bytep[height];
    if (bits == 8 || bits == 24 || bits == 32) {
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->pixels + size_t(y) * size_t(image->pitch);
    } else {
        // Rows are packed without padding, 4 bytes a pixel: 100 by 50 pixels take 20000 bytes.
        converted = new u8[size_t(width) * 4 * height];
        for (png_uint_32 y = 0; y < height; ++y) {
            u8* out = converted + size_t(y) * width * 4;
            rows[y] = out;
            for (png_uint_32 x = 0; x < width; ++x, out += 4) {
                const u32 c = image->GetPixelRGBA(int(x), int(y)).value;
                out[0] = u8(c >> 24);
                out[1] = u8(c >> 16);
                out[2] = u8(c >> 8);
                out[3] = u8(c);
            }
        }
    }
    // libpng keeps this pointer and does not copy the rows, so both buffers must live until
    // png_write_png returns.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    delete[] rows;
    delete[] converted;
    return true;
}

}  // namespace

bool PngWriter::Write(Image* image, File* file) {
    if (image == nullptr || file == nullptr || image->pixels == nullptr) return false;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &PngWriteError, &PngWriteWarning, nullptr,
                                                &PngMemory::Allocate, &PngMemory::Release);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, file, &WriteCallback, &FlushCallback);
    bool ok = Encode(png, info, image);
    png_destroy_write_struct(&png, &info);
    return ok;
}
