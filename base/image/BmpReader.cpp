/*
 * Decodes an uncompressed bitmap of 1, 4, 8, 24 or 32 bits into an Image whose rows run top first
 * and whose colours are in red, green, blue order. The file is read strictly forwards, so header,
 * colour table and rows must be consumed in that order, with unwanted bytes read and dropped by
 * Skip. Sizes claimed by the header are compared with the bytes left before the image is
 * allocated. A refusal returns null, and on success the caller owns the image.
 */
#include "base/image/BmpReader.h"

#include <cstring>
#include <memory>
#include <utility>

#include "base/core/EndianConversion.h"
#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"

IMAGE_READER_AUTO_REGISTER(BmpReader, "bmp")

namespace {

u16 Little16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    EndianConversion::LittleToNative16(&v);
    return v;
}

u32 Little32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    EndianConversion::LittleToNative32(&v);
    return v;
}

// Moves on by reading in pieces of up to 256 bytes, so a count larger than the file ends in a
// failed read.
bool Skip(File* file, u64 count) {
    u8 scratch[256];
    while (count > 0) {
        u32 piece = count < sizeof scratch ? u32(count) : u32(sizeof scratch);
        if (file->Read(scratch, piece) != piece) return false;
        count -= piece;
    }
    return true;
}

}  // namespace

Image* BmpReader::Read(File* file) {
    if (file == nullptr) return nullptr;
    u8 header[14 + 40];
    if (file->Read(header, sizeof header) != sizeof header) return nullptr;
    if (header[0] != 'B' || header[1] != 'M') return nullptr;
    const u8* info = header + 14;
    const u32 infoSize = Little32(info);
    const s32 width = s32(Little32(info + 4));
    const s32 rawHeight = s32(Little32(info + 8));
    const u16 bits = Little16(info + 14);
    const u32 compression = Little32(info + 16);
    const u32 coloursUsed = Little32(info + 32);
    if (compression != 0) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
    if (infoSize < 40) return nullptr;
    // A negative height stores the rows top first.
    const bool topDown = rawHeight < 0;
    // This value has no positive counterpart in 32 bits, so the negation below would overflow.
    if (rawHeight == s32(0x80000000)) return nullptr;
    const s32 height = topDown ? -rawHeight : rawHeight;
    if (!Image::IsValidSize(width, height, bits)) return nullptr;
    // A larger information header: the colour table follows all of it.
    if (infoSize > 40 && !Skip(file, infoSize - 40)) return nullptr;

    // Entries past the palette (any table of a 24- or 32-bit image) are read
    // and dropped; a table running past the end of the file is refused.
    u32 entries = coloursUsed;
    if (entries == 0) entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;

    // The header's sizes are checked against the bytes the file holds (the
    // last row needs no padding).
    const u64 rowBytes = u64(Image::CalcPitch(width, bits));
    // Rows are stored in multiples of four bytes: a 9-byte row takes (9 + 3) / 4 * 4 = 12.
    const u64 paddedRow = (rowBytes + 3) / 4 * 4;
    const u32 length = file->Length();
    const u32 position = file->Tell();
    // A position past the end gives 0 instead of wrapping round to a huge number.
    const u64 available = length > position ? length - position : 0;
    // The sum is formed in 64 bits so that large header values cannot wrap. Two 9-byte rows
    // without a table need 12 + 9 = 21 bytes.
    if (u64(entries) * 4 + u64(height - 1) * paddedRow + rowBytes > available) return nullptr;

    // The smart pointer frees the image on the early returns below.
    std::unique_ptr<Image> image(Image::TryCreate(width, height, bits));
    if (image == nullptr) return nullptr;
    const u32 paletteSize = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // An 8-bit image with 300 entries keeps 256, and the remaining 44 * 4 = 176 bytes are skipped.
    // With a shorter table the rest of the palette is not written here.
    const u32 kept = entries < paletteSize ? entries : paletteSize;
    for (u32 i = 0; i < kept; ++i) {
        u8 bgrx[4];
        if (file->Read(bgrx, 4) != 4) return nullptr;
        // The table stores blue, green, red and a fourth byte, which is ignored: entries become
        // opaque.
        image->palette[i] = ColorRGBA(bgrx[2], bgrx[1], bgrx[0], 255);
    }
    if (!Skip(file, u64(entries - kept) * 4)) return nullptr;

    const u32 pitch = u32(image->pitch);
    // The outer remainder turns 4 into 0 for rows that are already aligned: a pitch of 9 gives 3,
    // a pitch of 8 gives 0.
    const u32 padding = (4 - pitch % 4) % 4;
    for (s32 i = 0; i < height; ++i) {
        // Bottom-up files start with the lowest row: with a height of 3, the first row read goes
        // to row 2.
        const s32 row = topDown ? i : height - 1 - i;
        u8* out = image->pixels + size_t(row) * pitch;
        if (file->Read(out, pitch) != pitch) return nullptr;
        if (padding > 0 && i + 1 < height && !Skip(file, padding)) return nullptr;
        if (bits == 24) {
            for (u32 x = 0; x + 2 < pitch; x += 3) std::swap(out[x], out[x + 2]);
        } else if (bits == 32) {
            // Only red and blue change places; the fourth byte of the pixel stays as stored.
            for (u32 x = 0; x + 3 < pitch; x += 4) std::swap(out[x], out[x + 2]);
        }
    }
    return image.release();
}
