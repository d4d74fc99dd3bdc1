/*
 * Turns the bytes of a string into 4-bit texels in a tiled image, and reports a font header and
 * character widths to match. Drawing and measuring both go through one classification step, so
 * they agree on how far the string pointer and the pen move. The encoding is looked up afresh each
 * time, from a forced value or else a language callback, and decides whether two bytes can form
 * one character. These settings are atomics shared by all callers. A separate panic routine prints
 * a message and ends the process.
 */
#include "platform/os/OSFont.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSFontGlyphs.h"

namespace {

constexpr int kOSFontSingleAdvance = 12;
constexpr int kOSFontDoubleAdvance = 24;
constexpr u8 kOSFontIntensity = 15;

std::atomic<int (*)()> gOSFontLanguage{nullptr};
std::atomic<s32> gOSFontForcedEncode{-1};
std::atomic<BOOL> gOSFontLoadFails{0};

bool OSFontIsLeadByte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Lower-bound search, so the glyph table must stay sorted by ascending code. A code that is absent
// gives null, which callers draw as a box.
const OSFontGlyph* OSFontFindGlyph(u8 code) {
    unsigned lo = 0, hi = kOSFontGlyphCount;
    while (lo < hi) {
        const unsigned mid = (lo + hi) / 2;
        if (kOSFontGlyphs[mid].code < code) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < kOSFontGlyphCount && kOSFontGlyphs[lo].code == code ? &kOSFontGlyphs[lo] : nullptr;
}

// What one character is: its glyph (null for a box), its size in bytes and
// its advance. A lead byte before the terminator is a lone byte.
struct OSFontChar {
    const OSFontGlyph* glyph;
    int bytes;
    int advance;
};

OSFontChar OSFontClassify(const char* string) {
    const u8 c = u8(string[0]);
    // Checking the second byte keeps the caller's pointer from stepping over the terminator: 0x82
    // followed by 0 counts as one byte, while 0x82 0xA0 counts as two.
    if (OSGetFontEncode() == OS_FONT_ENCODE_SJIS && OSFontIsLeadByte(c) && string[1] != '\0') {
        return {nullptr, 2, kOSFontDoubleAdvance};
    }
    const OSFontGlyph* glyph = nullptr;
    // In Shift-JIS the bytes past ASCII are kana or lead bytes: boxes.
    if (c < 0x80 || OSGetFontEncode() != OS_FONT_ENCODE_SJIS) glyph = OSFontFindGlyph(c);
    return {glyph, c == 0 ? 0 : 1, kOSFontSingleAdvance};
}

void OSFontPutTexel(u8* image, s32 rowTexels, s32 x, s32 y) {
    // Clips at the image edge; without this a glyph running past the right side would land in
    // another tile.
    if (x < 0 || x >= rowTexels || y < 0 || y >= s32(OS_FONT_CELL_HEIGHT)) return;
    const s32 tilesX = rowTexels / 8;
    // Tiles are 8 x 8 texels in 32 bytes, two texels to a byte. With rowTexels 48, texel (13, 9)
    // is in tile 1 * 6 + 1 = 7, at byte 7 * 32 + 4 + 2 = 230.
    u8& b = image[((y / 8) * tilesX + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
    // Even x takes the high nibble and odd x the low one; the neighbour's nibble is kept.
    b = (x & 1) ? u8((b & 0xF0) | kOSFontIntensity) : u8((b & 0x0F) | (kOSFontIntensity << 4));
}

// The 8 x 16 bitmap drawn 12 x 24 (each source texel 1.5 texels).
void OSFontDrawGlyph(u8* image, s32 rowTexels, s32 pos, const OSFontGlyph& glyph) {
    for (s32 y = 0; y < 24; ++y) {
        // Rows 0, 1, 2, 3 read source rows 0, 0, 1, 2, so every even source row is doubled.
        const u8 row = glyph.rows[y * 2 / 3];
        for (s32 x = 0; x < 12; ++x) {
            if (row & (0x80 >> (x * 2 / 3))) OSFontPutTexel(image, rowTexels, pos + x, y);
        }
    }
}

void OSFontDrawBox(u8* image, s32 rowTexels, s32 pos, s32 left, s32 right, s32 top, s32 bottom) {
    for (s32 x = left; x <= right; ++x) {
        OSFontPutTexel(image, rowTexels, pos + x, top);
        OSFontPutTexel(image, rowTexels, pos + x, bottom);
    }
    for (s32 y = top; y <= bottom; ++y) {
        OSFontPutTexel(image, rowTexels, pos + left, y);
        OSFontPutTexel(image, rowTexels, pos + right, y);
    }
}

}  // namespace

u16 OSGetFontEncode() {
    const s32 forced = gOSFontForcedEncode.load();
    if (forced >= 0) return u16(forced);
    // Loaded once, so the null check and the call see the same pointer even if another thread
    // replaces it.
    int (*language)() = gOSFontLanguage.load();
    return language != nullptr && language() == 0 ? OS_FONT_ENCODE_SJIS : OS_FONT_ENCODE_ANSI;
}

BOOL OSLoadFont(OSFontHeader* fontData, void*) {
    if (fontData == nullptr || gOSFontLoadFails.load()) return 0;
    const bool sjis = OSGetFontEncode() == OS_FONT_ENCODE_SJIS;
    OSFontHeader header{};
    header.fontType = sjis ? OS_FONT_ENCODE_SJIS : OS_FONT_ENCODE_ANSI;
    header.firstChar = 0x20;
    header.lastChar = sjis ? 0xFC : 0xFF;
    header.invalChar = 0x7F;
    header.ascent = 19;
    header.descent = 5;
    header.width = sjis ? kOSFontDoubleAdvance : kOSFontSingleAdvance;
    header.leading = OS_FONT_LEADING;
    header.cellWidth = OS_FONT_CELL_WIDTH;
    header.cellHeight = OS_FONT_CELL_HEIGHT;
    std::memcpy(fontData, &header, sizeof header);
    return 1;
}

const char* OSGetFontTexel(const char* string, void* image, s32 pos, s32 stride, s32* width) {
    const OSFontChar ch = OSFontClassify(string);
    if (width != nullptr) *width = ch.bytes == 0 ? 0 : ch.advance;
    // At the terminator the pointer comes back unchanged with width 0, which lets a loop over the
    // string detect its end.
    if (ch.bytes == 0) return string;
    u8* texels = static_cast<u8*>(image);
    const s32 rowTexels = stride * 4;
    // Under 8 texels there would be zero tiles per row and the tile rows would overlap; the width
    // and the returned pointer stay valid anyway.
    if (texels != nullptr && rowTexels >= 8) {
        if (ch.glyph != nullptr) {
            OSFontDrawGlyph(texels, rowTexels, pos, *ch.glyph);
        } else if (ch.bytes == 2) {
            OSFontDrawBox(texels, rowTexels, pos, 1, 14, 2, 21);
        } else {
            OSFontDrawBox(texels, rowTexels, pos, 1, 10, 4, 19);
        }
    }
    return string + ch.bytes;
}

const char* OSGetFontWidth(const char* string, s32* width) {
    const OSFontChar ch = OSFontClassify(string);
    if (width != nullptr) *width = ch.bytes == 0 ? 0 : ch.advance;
    return string + ch.bytes;
}

void OSPanic(const char* source, int, const char* message, ...) {
    char text[1024];
    va_list args;
    va_start(args, message);
    std::vsnprintf(text, sizeof text, message != nullptr ? message : "", args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", source != nullptr ? source : "", text);
    std::fflush(stderr);
    // Skips destructors and exit handlers, hence the explicit flush before it.
    std::_Exit(226);
}

void OSHostSetFontLanguageSource(int (*language)()) { gOSFontLanguage = language; }

// A negative value lifts the override and returns the choice to the language callback.
void OSHostSetFontEncode(s32 encode) { gOSFontForcedEncode = encode; }

void OSHostSetFontLoadFails(BOOL fails) { gOSFontLoadFails = fails; }
