#pragma once
// The engine's built-in 8 x 16 bitmap font of 256 characters.
//
// Stand-in until the debug font's issue lands with our own glyphs: every
// printable character (33-126) is an outlined box, everything else is empty.
class DebugFontData {
public:
    // 128 bytes, 8 a row, rows top to bottom: 255 for glyph pixels, 0 elsewhere.
    static void GetCharacterData(int character, unsigned char* out);
    // The 256 x 128 glyph image, 32 bits a pixel: glyph c at ((c % 32) * 8, (c / 32) * 16).
    static void CreateFontImage32Bit(unsigned char* pixels);
};
