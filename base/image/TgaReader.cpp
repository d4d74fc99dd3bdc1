/*
 * Decodes a TGA into an Image whose first row is the top one. Read goes through the file in order,
 * header, id text, colour map and pixels, and each read has to end exactly where the next part
 * starts. Before an image is created, PixelsFit compares the header's size with the bytes left;
 * ReadPixels then fills the pixels, and Read reorders their colour bytes and, if needed, the rows.
 */
#include "base/image/TgaReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/core/EndianConversion.h"
#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"

IMAGE_READER_AUTO_REGISTER(TgaReader, "tga")

namespace {

u16 Little16(const u8* p) {
    u16 v;
    // Copied rather than read through a u16 pointer, because the header's fields may sit at odd
    // offsets, such as 5.
    std::memcpy(&v, p, 2);
    EndianConversion::LittleToNative16(&v);
    return v;
}

// Reads count pixels of `bytes` each into out, raw or run-length; false when
// the file ends first. A packet that would run past the last pixel stops there.
bool ReadPixels(File* file, u8* out, u32 count, u32 bytes, bool runLength) {
    if (!runLength) {
        // The cast to u32 below loses nothing after PixelsFit, which has bounded this total by a
        // 32-bit file length.
        const u64 total = u64(count) * bytes;
        return file->Read(out, u32(total)) == total;
    }
    u32 filled = 0;
    u8 pixel[4];
    // Room for the largest packet: 128 pixels of 4 bytes.
    std::vector<u8> packet(128 * 4);
    while (filled < count) {
        u8 h;
        if (file->Read(&h, 1) != 1) return false;
        // The low 7 bits hold the length minus one: 0x85 is a run of 6 pixels. With only 2 pixels
        // left to fill, n is 2.
        const u32 n = std::min<u32>((h & 0x7Fu) + 1, count - filled);
        if (h & 0x80u) {
            if (file->Read(pixel, bytes) != bytes) return false;
            for (u32 i = 0; i < n; ++i) std::memcpy(out + size_t(filled + i) * bytes, pixel, bytes);
            // A run cut at the last pixel still consumed its one value.
        } else {
            // The full packet length is read, not the cut n, so the file position ends up after
            // the packet.
            const u32 want = ((h & 0x7Fu) + 1) * bytes;
            if (file->Read(packet.data(), want) != want) return false;
            std::memcpy(out + size_t(filled) * bytes, packet.data(), size_t(n) * bytes);
        }
        filled += n;
    }
    return true;
}

// Bytes left in the file after its position.
u64 Remaining(File* file) {
    const u32 length = file->Length();
    const u32 position = file->Tell();
    // Unsigned subtraction would wrap to a huge count if the position were past the end.
    return length > position ? length - position : 0;
}

// Whether `count` pixels of `bytes` each can be in `available` bytes of the
// file: raw, or run-length with at most 128 pixels a packet of 1 + bytes.
bool PixelsFit(u64 count, u32 bytes, bool runLength, u64 available) {
    // With 100 bytes left and 1-byte pixels, run-length data can give at most 100 / 2 * 128 = 6400
    // pixels.
    return runLength ? count <= available / (1u + bytes) * 128u : count * bytes <= available;
}

ColorRGBA MapEntry(const u8* e, u32 entryBits) {
    switch (entryBits) {
        case 24: return ColorRGBA(e[2], e[1], e[0], 255);
        case 32: return ColorRGBA(e[2], e[1], e[0], e[3]);
        case 15:
        case 16: {
            // Five bits a channel, red highest: bytes 0x00, 0x7C give 0x7C00, so red is 31 << 3 =
            // 248. The top bit is ignored.
            const u16 v = u16(e[0] | (e[1] << 8));
            return ColorRGBA(u8(((v >> 10) & 0x1F) << 3), u8(((v >> 5) & 0x1F) << 3), u8((v & 0x1F) << 3), 255);
        }
        default: return ColorRGBA(0, 0, 0, 255);
    }
}

}  // namespace

Image* TgaReader::Read(File* file) {
    if (file == nullptr) return nullptr;
    u8 h[18];
    if (file->Read(h, 18) != 18) return nullptr;
    const u8 idLength = h[0];
    const u8 type = h[2];
    const u16 mapLength = Little16(h + 5);
    const u8 mapEntryBits = h[7];
    const int width = Little16(h + 12);
    const int height = Little16(h + 14);
    const u8 bits = h[16];
    const u8 descriptor = h[17];
    if (idLength > 0) {
        u8 id[255];
        if (file->Read(id, idLength) != idLength) return nullptr;
    }

    std::unique_ptr<Image> image;
    if ((type == 1 || type == 9) && bits == 8) {
        if (!Image::IsValidSize(width, height, 8)) return nullptr;
        // Rounds up to whole bytes, so a 15-bit entry takes 2.
        const u32 entryBytes = (mapEntryBits + 7u) / 8u;
        const u32 mapBytes = u32(mapLength) * entryBytes;
        std::vector<u8> map(mapBytes);
        if (mapBytes > 0 && file->Read(map.data(), mapBytes) != mapBytes) return nullptr;
        // The header's size is checked against the bytes the file holds.
        if (!PixelsFit(u64(width) * u64(height), 1, type == 9, Remaining(file))) return nullptr;
        image.reset(Image::TryCreate(width, height, 8));
        if (image == nullptr) return nullptr;
        // Pixels may use an index beyond the file's map; those show as opaque black.
        for (int i = 0; i < 256; ++i) image->palette[i] = ColorRGBA(0, 0, 0, 255);
        if (entryBytes > 0) {
            const u32 entries = std::min<u32>(256, mapLength);
            for (u32 i = 0; i < entries && (i + 1) * entryBytes <= mapBytes; ++i) {
                image->palette[i] = MapEntry(map.data() + i * entryBytes, mapEntryBits);
            }
        }
        // Pixels are stored end to end, so this relies on the pitch being exactly the width times
        // the bytes a pixel.
        if (!ReadPixels(file, image->pixels, u32(width) * u32(height), 1, type == 9)) return nullptr;
    } else if ((type == 2 || type == 10) && (bits == 16 || bits == 24 || bits == 32)) {
        if (!Image::IsValidSize(width, height, bits)) return nullptr;
        // The colour map of a true-colour file is skipped.
        const u32 mapBytes = u32(mapLength) * ((mapEntryBits + 7u) / 8u);
        if (h[1] != 0 && mapBytes > 0) {
            std::vector<u8> map(mapBytes);
            if (file->Read(map.data(), mapBytes) != mapBytes) return nullptr;
        }
        const u32 bytes = bits / 8u;
        if (!PixelsFit(u64(width) * u64(height), bytes, type == 10, Remaining(file))) return nullptr;
        image.reset(Image::TryCreate(width, height, bits));
        if (image == nullptr) return nullptr;
        const u32 count = u32(width) * u32(height);
        if (!ReadPixels(file, image->pixels, count, bytes, type == 10)) return nullptr;
        u8* p = image->pixels;
        if (bits == 16) {
            for (u32 i = 0; i < count; ++i, p += 2) {
                const u16 v = u16(p[0] | (p[1] << 8));
                // Moves the three 5-bit channels up one bit, pushing out the old top bit, and sets
                // the lowest. 0x7C00 becomes 0xF801, stored high byte first.
                const u16 w = u16(v * 2 + 1);
                p[0] = u8(w >> 8);
                p[1] = u8(w);
            }
        } else {
            // The file has blue first and the image red first; a fourth byte stays in place.
            for (u32 i = 0; i < count; ++i, p += bytes) std::swap(p[0], p[2]);
        }
    } else {
        return nullptr;
    }

    // With this bit clear the file starts at the bottom row. Rows are swapped in pairs, so of 5
    // rows the middle one stays.
    if ((descriptor & 0x20) == 0) {
        const size_t pitch = size_t(image->pitch);
        std::vector<u8> tmp(pitch);
        for (int r = 0; r < height / 2; ++r) {
            u8* a = image->pixels + size_t(r) * pitch;
            u8* b = image->pixels + size_t(height - 1 - r) * pitch;
            std::memcpy(tmp.data(), a, pitch);
            std::memcpy(a, b, pitch);
            std::memcpy(b, tmp.data(), pitch);
        }
    }
    return image.release();
}
