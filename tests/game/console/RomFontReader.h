#pragma once
// Reads text the ROM font drew back out of the frame, letter by letter: every
// character cell on the font's grid (its advance wide, a line spacing high)
// is matched against the font's own glyphs, rasterised here by the system's
// OSGetFontTexel into a cell of its own. It knows nothing of how the text
// was laid out: the grid's origin is the one whose first cell is an exact
// glyph, searched around the first lit pixel.
//
// White text on black: a pixel is ink when its red is above half.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/os/OSFont.h"

namespace romfontread {

// A window of one advance (12) by one cell (24) as 24 rows of 12 bits, or
// of a double-byte advance (24) as 24 rows of 24 bits.
using Window = std::array<unsigned, OS_FONT_CELL_HEIGHT>;

// Stands for a Shift-JIS double-byte character (all draw the same box).
constexpr char kDoubleByte = '#';
// A cell that is no glyph of the font.
constexpr char kUnreadable = '?';

class Reader {
public:
    // The frame as it is now (call GXDrawDone first), width x height pixels,
    // and the glyphs of the font's current encoding.
    Reader(unsigned width, unsigned height) : w(width), h(height), ink(size_t(width) * height) {
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) ink[size_t(y) * w + x] = GXHostReadEfbColor(x, y).r > 128;
        }
        sjis = OSGetFontEncode() == OS_FONT_ENCODE_SJIS;
        // Bytes in falling order, so that the lowest byte drawing a shape names it.
        for (int c = 0xFF; c >= 0x20; --c) {
            if (sjis && c >= 0x80) continue;  // lead bytes and kana
            const char text[2] = {char(c), 0};
            singles[Glyph(text, false)] = char(c);
        }
        if (sjis) {
            singles[Glyph("\xB1", false)] = kDoubleByte;  // a half-width kana: the single box
            doubleBox = Glyph("\x82\xA0", true);
        }
    }

    bool Ink(int x, int y) const {
        return x >= 0 && y >= 0 && unsigned(x) < w && unsigned(y) < h && ink[size_t(y) * w + unsigned(x)];
    }

    // The text on the grid, lines joined by line feeds, each line's trailing
    // spaces dropped, trailing empty lines dropped. Empty when nothing is lit
    // or no origin near the first lit pixel starts with a glyph.
    std::string Read() const {
        int top = -1, left = int(w);
        for (unsigned y = 0; y < h && top < 0; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                if (Ink(int(x), int(y))) {
                    top = int(y);
                    break;
                }
            }
        }
        if (top < 0) return "";
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                if (Ink(int(x), int(y)) && int(x) < left) left = int(x);
            }
        }
        // The first line's first cell holds the topmost ink or lies left of it.
        std::string best;
        size_t bestBad = ~size_t(0);
        for (int y0 = top - int(OS_FONT_CELL_HEIGHT) + 1; y0 <= top; ++y0) {
            for (int x0 = left - kAdvance + 1; x0 <= left; ++x0) {
                const auto first = singles.find(Cell(x0, y0, kAdvance));
                const bool glyph = first != singles.end() && first->second != ' ';
                if (!glyph && !(sjis && Cell(x0, y0, 2 * kAdvance) == doubleBox)) continue;
                const std::string text = ReadFrom(x0, y0);
                const size_t bad = std::count(text.begin(), text.end(), kUnreadable);
                if (bad < bestBad) {
                    best = text;
                    bestBad = bad;
                }
            }
        }
        return best;
    }

private:
    static constexpr int kAdvance = 12;

    // A character's glyph as the font rasterises it into an empty cell.
    static Window Glyph(const char* text, bool twoCells) {
        const unsigned rowTexels = twoCells ? 32 : OS_FONT_CELL_WIDTH;
        std::vector<unsigned char> image(rowTexels * OS_FONT_CELL_HEIGHT / 2);
        s32 advance = 0;
        OSGetFontTexel(text, image.data(), 0, s32(rowTexels / 4), &advance);
        const unsigned width = twoCells ? 2 * kAdvance : kAdvance;
        Window window{};
        for (unsigned y = 0; y < OS_FONT_CELL_HEIGHT; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // I4 in 8 x 8 tiles of 32 bytes, two texels a byte, the left one high.
                const unsigned char b = image[((y / 8) * (rowTexels / 8) + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
                const unsigned texel = (x & 1) ? (b & 0x0F) : (b >> 4);
                if (texel >= 8) window[y] |= 1u << x;
            }
        }
        return window;
    }

    Window Cell(int x0, int y0, int width) const {
        Window window{};
        for (int y = 0; y < int(OS_FONT_CELL_HEIGHT); ++y) {
            for (int x = 0; x < width; ++x) {
                if (Ink(x0 + x, y0 + y)) window[size_t(y)] |= 1u << x;
            }
        }
        return window;
    }

    std::string ReadFrom(int x0, int y0) const {
        std::string text;
        for (int y = y0; y < int(h); y += OS_FONT_LEADING) {
            std::string line;
            for (int x = x0; x + kAdvance <= int(w);) {
                const auto single = singles.find(Cell(x, y, kAdvance));
                if (single != singles.end()) {
                    line += single->second;
                    x += kAdvance;
                } else if (sjis && Cell(x, y, 2 * kAdvance) == doubleBox) {
                    line += kDoubleByte;
                    x += 2 * kAdvance;
                } else {
                    line += kUnreadable;
                    x += kAdvance;
                }
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            text += line + '\n';
        }
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    unsigned w, h;
    std::vector<bool> ink;
    bool sjis = false;
    std::map<Window, char> singles;
    Window doubleBox{};  // with the Shift-JIS font
};

// Text as a reader gives it back: line feeds and spaces are where the layout
// may break, so every run of them counts as one space; a Shift-JIS
// double-byte character becomes kDoubleByte. With Shift-JIS any character
// may open a new line, so spaces and line feeds are left out.
inline std::string Spoken(const std::string& text, bool sjis) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool lead = sjis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size();
        if (c == ' ' || c == '\n') {
            if (!sjis && !out.empty() && out.back() != ' ') out += ' ';
        } else if (lead) {
            out += kDoubleByte;
            ++i;
        } else if (sjis && c >= 0x80) {
            out += kDoubleByte;  // a single-byte kana draws the single box
        } else {
            out += char(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace romfontread
