/*
 * Unpacks the 1-bit font into one byte per pixel, then lays all 256 glyphs out as a 32-bit image,
 * 32 to a row.
 */
#include "engine/debug/DebugFontData.h"

#include <cstring>

namespace {

constexpr unsigned kPixelOffset = 62;
constexpr unsigned kRowBytes = 256;

}  // namespace

void DebugFontData::GetCharacterData(int character, unsigned char* out) {
    std::memset(out, 0, 128);
    if (character < 0 || character > 255) return;
    for (int row = 0; row < 16; ++row) {
        // Row 0 of 'A' (65) is read at 62 + 15 * 256 + 65 = 3967.
        const unsigned char bits = fontData[kPixelOffset + (15 - row) * kRowBytes + character];
        for (int column = 0; column < 8; ++column) {
            if ((bits & (0x80 >> column)) == 0) out[row * 8 + column] = 255;
        }
    }
}

void DebugFontData::CreateFontImage32Bit(unsigned char* pixels) {
    unsigned char glyph[128];
    for (int c = 0; c < 256; ++c) {
        GetCharacterData(c, glyph);
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 8; ++column) {
                // An image row is 256 * 4 = 1024 bytes; 'A' starts at pixel (8, 32).
                unsigned char* p = pixels + ((c / 32) * 16 + row) * 1024 + ((c % 32) * 8 + column) * 4;
                std::memset(p, glyph[row * 8 + column], 4);
            }
        }
    }
}
