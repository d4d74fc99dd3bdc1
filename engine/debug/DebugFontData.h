#pragma once
// The engine's built-in 8 x 16 bitmap font of 256 characters. The glyphs are
// drawn in debugfont.txt beside this file and compiled in by the build.
class DebugFontData {
public:
    static constexpr unsigned kFontDataSize = 4160;

    // A complete 1-bit BMP file, 2,048 x 16, rows stored bottom first: glyph c
    // is byte column c of every row, its pixel k (0 = left) bit 7 - k, and a
    // 0 bit is a glyph pixel.
    static const unsigned char fontData[kFontDataSize];

    // 128 bytes, 8 a row, rows top to bottom: 255 for glyph pixels, 0 elsewhere.
    // A code outside 0-255 gives an empty cell.
    static void GetCharacterData(int character, unsigned char* out);
    // The 256 x 128 glyph image, 32 bits a pixel: glyph c at ((c % 32) * 8, (c / 32) * 16).
    static void CreateFontImage32Bit(unsigned char* pixels);
};
