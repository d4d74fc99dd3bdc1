#pragma once
// The ROM font's own bitmaps (OSFontGlyphs.cpp): ASCII 0x20-0x7E and the
// Windows-1252 bytes of the disc messages, sorted by code.
#include "platform/os/OSTypes.h"

struct OSFontGlyph {
    u8 code;
    u8 rows[16];  // 8 x 16, top row first, bit 7 the left pixel
};

extern const OSFontGlyph kOSFontGlyphs[];
extern const unsigned kOSFontGlyphCount;
