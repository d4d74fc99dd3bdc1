#pragma once
// The debug font as the engine embeds it: a 1-bit BMP file of 2,048 x 16
// pixels (4,160 bytes). Glyph c is byte column c of every row, rows stored
// bottom first; pixel k of a row is bit 7 - k and a 0 bit is a glyph pixel
// (palette entry 0, white; entry 1 is black).
#include <cstdint>
#include <vector>

#include "tools/fontbuild/DebugFontSource.h"

class DebugFontBmp {
public:
    static constexpr unsigned kFileSize = 4160;
    static constexpr unsigned kPixelOffset = 62;
    static constexpr unsigned kRowBytes = 256;

    static std::vector<std::uint8_t> Write(const DebugFontSource& font);
};
