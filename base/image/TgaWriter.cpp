/*
 * Writes an Image as an uncompressed TGA: header, colour map for 8-bit images, then one row after
 * another. The ok flag links the steps, so the first short write stops the output and makes the
 * result false.
 */
#include "base/image/TgaWriter.h"

#include <vector>

#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"

IMAGE_WRITER_AUTO_REGISTER(TgaWriter, "tga")

bool TgaWriter::Write(Image* image, File* file) {
    if (image == nullptr || file == nullptr || image->pixels == nullptr) return false;
    const int bits = image->bitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32) return false;
    // The header has only 16 bits for each dimension.
    if (image->width > 0xFFFF || image->height > 0xFFFF) return false;
    u8 h[18] = {};
    if (bits == 8) {
        h[1] = 1;       // colour map present
        h[2] = 1;       // colour-mapped
        h[5] = 0;       // 256 entries
        h[6] = 1;
        h[7] = 24;
    } else {
        h[2] = 2;       // true colour
    }
    h[12] = u8(image->width);
    h[13] = u8(image->width >> 8);
    h[14] = u8(image->height);
    h[15] = u8(image->height >> 8);
    h[16] = u8(bits);
    h[17] = 0x20;       // top row first
    bool ok = file->Write(h, 18) == 18;
    if (bits == 8) {
        u8 map[256 * 3];
        for (int i = 0; i < 256; ++i) {
            const u32 c = image->palette[i].value;
            // Map entries are stored blue, green, red: 0x11223344 becomes 0x33, 0x22, 0x11,
            // without the alpha.
            map[3 * i + 0] = u8(c >> 8);
            map[3 * i + 1] = u8(c >> 16);
            map[3 * i + 2] = u8(c >> 24);
        }
        ok = ok && file->Write(map, sizeof map) == sizeof map;
    }
    const u32 pitch = u32(image->pitch);
    // Colours are swapped in this copy, which leaves the caller's image unchanged.
    std::vector<u8> row(pitch);
    const u32 bytes = u32(bits) / 8u;
    for (int y = 0; y < image->height && ok; ++y) {
        const u8* in = image->pixels + size_t(y) * pitch;
        for (u32 x = 0; x < pitch; ++x) row[x] = in[x];
        if (bits != 8) {
            // Red and blue change places; the condition keeps the swap inside the row, whatever
            // its pitch.
            for (u32 x = 0; x + bytes <= pitch; x += bytes) std::swap(row[x], row[x + 2]);
        }
        ok = file->Write(row.data(), pitch) == pitch;
    }
    return ok;
}
