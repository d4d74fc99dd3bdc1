#include "engine/debug/DebugFontData.h"

#include <cstring>

void DebugFontData::GetCharacterData(int character, unsigned char* out) {
    std::memset(out, 0, 128);
    if (character <= 32 || character >= 127) return;
    // Rows 3 to 12, columns 1 to 6: a box outline in the glyph cell.
    for (int row = 3; row <= 12; ++row) {
        for (int column = 1; column <= 6; ++column) {
            const bool edge = row == 3 || row == 12 || column == 1 || column == 6;
            if (edge) out[row * 8 + column] = 255;
        }
    }
}

void DebugFontData::CreateFontImage32Bit(unsigned char* pixels) {
    unsigned char glyph[128];
    for (int c = 0; c < 256; ++c) {
        GetCharacterData(c, glyph);
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 8; ++column) {
                unsigned char* p = pixels + ((c / 32) * 16 + row) * 1024 + ((c % 32) * 8 + column) * 4;
                std::memset(p, glyph[row * 8 + column], 4);
            }
        }
    }
}
