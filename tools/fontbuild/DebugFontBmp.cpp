/*
 * Builds the whole file in a zero-filled buffer: header fields at fixed offsets, the palette, then
 * the glyph rows inverted and flipped. The helpers store values low byte first and check no
 * bounds, so each offset must lie inside the buffer.
 */
#include "tools/fontbuild/DebugFontBmp.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, size_t at, std::uint16_t value) {
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> DebugFontBmp::Write(const DebugFontSource& font) {
    // The zeros also serve as the reserved header fields, the black palette entry and the last two
    // bytes, since 62 + 256 * 16 is 4158 of 4160.
    std::vector<std::uint8_t> out(kFileSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, kFileSize);
    Put32(out, 10, kPixelOffset);
    Put32(out, 14, 40);                                 // information header size
    Put32(out, 18, DebugFontSource::kCharacters * 8);   // width
    Put32(out, 22, DebugFontSource::kRows);             // height, positive: bottom row first
    Put16(out, 26, 1);                                  // planes
    Put16(out, 28, 1);                                  // bits per pixel
    Put32(out, 30, 0);                                  // no compression
    Put32(out, 34, kRowBytes * DebugFontSource::kRows);
    Put32(out, 38, 2834);                               // 72 dots per inch, both ways
    Put32(out, 42, 2834);
    Put32(out, 46, 2);                                  // palette entries
    // Palette (blue, green, red, 0): white, then black.
    out[54] = out[55] = out[56] = 0xFF;
    for (int row = 0; row < DebugFontSource::kRows; ++row) {
        // Row 0 goes last, at 62 + 15 * 256 = 3902, and row 15 at 62.
        std::uint8_t* line = out.data() + kPixelOffset + (DebugFontSource::kRows - 1 - row) * kRowBytes;
        // Inverted because a 0 bit draws: mask 0x80 becomes 0x7F.
        for (int c = 0; c < DebugFontSource::kCharacters; ++c) line[c] = std::uint8_t(~font.GetGlyph(c)[row]);
    }
    return out;
}
