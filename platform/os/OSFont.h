#pragma once
// The boot ROM's font stand-in: a small bitmap font of our own in the two
// encodings of the console (ANSI: Windows-1252, one byte a character;
// Shift-JIS: double-byte characters besides the single bytes).
//
// Metrics: a glyph cell of 16 x 24 texels, line spacing 24, advance 12 for a
// single byte and 24 for a Shift-JIS double-byte character. ASCII and the
// accented letters and en dash of the disc messages have glyphs; every other
// character (all Japanese ones) draws a box.
#include "platform/os/OSTypes.h"

constexpr u16 OS_FONT_ENCODE_ANSI = 0;
constexpr u16 OS_FONT_ENCODE_SJIS = 1;

// Buffer sizes the console asks for: the loaded font, and the temporary
// buffer OSLoadFont reads the compressed ROM image into.
constexpr u32 OS_FONT_SIZE_ANSI = 65824;
constexpr u32 OS_FONT_SIZE_SJIS = 593636;
constexpr u32 OS_FONT_ROM_SIZE_ANSI = 12288;
constexpr u32 OS_FONT_ROM_SIZE_SJIS = 315392;

constexpr u16 OS_FONT_CELL_WIDTH = 16;
constexpr u16 OS_FONT_CELL_HEIGHT = 24;
constexpr u16 OS_FONT_LEADING = 24;

// The head of a loaded font image (host layout: made here, never stored).
struct OSFontHeader {
    u16 fontType;     // OS_FONT_ENCODE_*
    u16 firstChar;
    u16 lastChar;
    u16 invalChar;    // drawn for characters without a glyph
    u16 ascent;
    u16 descent;
    u16 width;        // widest advance
    u16 leading;      // line spacing
    u16 cellWidth;
    u16 cellHeight;
};

// 1 (Shift-JIS) on a console set to Japanese (--language 0), else 0; a test
// hook overrides it.
u16 OSGetFontEncode();
// Fills fontData (OS_FONT_SIZE_* bytes, header first); temp is scratch. FALSE
// when the font cannot be loaded (only under the test hook here).
BOOL OSLoadFont(OSFontHeader* fontData, void* temp);
// Rasterises the character at string into image, an I4 texture in the
// console's 8 x 8 texel tiles whose rows are stride * 4 texels wide, with the
// cell's left edge at texel column pos; only set texels are written. Returns
// the next character (a zero byte is not stepped over) and sets *width to the
// advance.
const char* OSGetFontTexel(const char* string, void* image, s32 pos, s32 stride, s32* width);
// The advance of the character at string, without drawing; returns the next.
const char* OSGetFontWidth(const char* string, s32* width);

// Stops the program: prints "SOURCE: TEXT" (the message formatted) on stderr
// and exits with status 226. line is not printed.
[[noreturn]] void OSPanic(const char* source, int line, const char* message, ...);

// Host side. The language behind the default encoding comes from the
// program's options, which live above this library: the settings stand-in
// installs the source (null: English).
void OSHostSetFontLanguageSource(int (*language)());
// Tests: force the encoding (-1: back to the language's), make OSLoadFont fail.
void OSHostSetFontEncode(s32 encode);
void OSHostSetFontLoadFails(BOOL fails);
