/*
 * Builds text and filled rectangles from what Platform supplies: static Fill and SetPixel, and a
 * width and height. RenderString places characters in a grid of 8 x 16 cells and passes each
 * visible one to RenderCharacter, which sets its pixels one at a time. No state is kept between
 * calls.
 */
#pragma once
// Text and rectangles for the fail-safe renderer (Platform: FailSafeRenderer).
#include <algorithm>
#include <cstring>

#include "base/math/ColorRGBA.h"
#include "base/math/IRect.h"
#include "engine/debug/DebugFontData.h"

template <class Platform>
class FailSafeRendererBase {
public:
    static void ClearScreen(ColorRGBA color) { Platform::Fill(IRect(0, 0, s32(Platform::width), s32(Platform::height)), color); }

    static void RenderSolidRectangle(const IRect& rect, ColorRGBA color) {
        // Clips to the screen: x = -10 with width 30 becomes left 0 and right 20. A rectangle
        // wholly outside ends up with no positive size and is skipped.
        const s32 left = std::max(rect.x, 0), top = std::max(rect.y, 0);
        const s32 right = std::min(rect.x + rect.width, s32(Platform::width));
        const s32 bottom = std::min(rect.y + rect.height, s32(Platform::height));
        if (right > left && bottom > top) Platform::Fill(IRect(left, top, right - left, bottom - top), color);
    }

    // Callers keep the 8 x 16 cell on the screen.
    static void RenderCharacter(unsigned char character, unsigned x, unsigned y, ColorRGBA color) {
        unsigned char glyph[128];
        DebugFontData::GetCharacterData(character, glyph);
        for (unsigned row = 0; row < 16; ++row) {
            for (unsigned column = 0; column < 8; ++column) {
                // The glyph holds one byte per pixel, and cells with other values are not drawn,
                // so the background shows through.
                if (glyph[row * 8 + column] == 255) Platform::SetPixel(x + column, y + row, color);
            }
        }
    }

    // Inside a 10% margin on every side; wraps at the right edge, stops before
    // the bottom; returns the height used.
    static unsigned RenderString(const char* text, unsigned x, unsigned y, ColorRGBA color) {
        // On a 640 x 480 screen the area runs from 64 to 576 across and from 48 to 432 down; x and
        // y are offsets inside it.
        const unsigned areaLeft = Platform::width * 10 / 100, areaTop = Platform::height * 10 / 100;
        const unsigned areaRight = areaLeft + Platform::width * 80 / 100;
        const unsigned areaBottom = areaTop + Platform::height * 80 / 100;
        unsigned lines = 1, column = 0, lineOffset = 0;
        const size_t length = text ? std::strlen(text) : 0;
        for (size_t i = 0; i < length; ++i) {
            // At width 640 and x = 0, column 63 gives 64 + 504 + 8 = 576 and wraps, so a line
            // holds 63 cells.
            if (x + areaLeft + column * 8 + 8 >= areaRight) {
                column = 0;
                ++lines;
                lineOffset += 16;
            }
            const unsigned py = y + areaTop + lineOffset;
            if (py + 16 >= areaBottom) return lines * 16;
            const char c = text[i];
            if (c == ' ') {
                ++column;
            } else if (c == '\n') {
                column = 0;
                lineOffset += 16;
                // A newline at the very end adds no height: "A\n" returns 16, "A\nB" returns 32.
                if (i + 1 < length) ++lines;
            } else if (c == '\t') {
                column = (column + 3) & ~3u;
            } else {
                RenderCharacter(static_cast<unsigned char>(c), x + areaLeft + column * 8, py, color);
                ++column;
            }
        }
        return lines * 16;
    }
};
