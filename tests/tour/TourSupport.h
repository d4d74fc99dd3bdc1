#pragma once
// What a player sees and hears in a headless run, read back for the tour's
// checks: the trace, the dumped pictures, the text on them (letter by letter,
// each cell matched against the glyphs of the font that drew it) and the
// recorded sound (loudness per 100 ms, the largest step between samples, the
// songs' bar clicks).
//
// Times are in frames of 1/60 s from the run's start, the trace's clock; the
// WAV's sample s lies at frame s * 60 / rate.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory/MemoryHint.h"
#include "platform/os/OSFont.h"
#include "tests/tools/PngTestSupport.h"

namespace tour {

// ---------------------------------------------------------------- the trace

struct TraceLine {
    int frame = 0;
    std::string thread;
    std::string text;
};

class Trace {
public:
    static Trace Read(const std::filesystem::path& path) {
        Trace t;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            TraceLine l;
            if (!(fields >> l.frame >> l.thread)) continue;
            std::getline(fields >> std::ws, l.text);
            t.lines.push_back(l);
        }
        return t;
    }
    // The first frame from `from` on whose text holds `piece`; -1 for none.
    int First(const std::string& piece, int from = 0) const {
        for (const TraceLine& l : lines) {
            if (l.frame >= from && l.text.find(piece) != std::string::npos) return l.frame;
        }
        return -1;
    }
    // The frames in [from, to) of every line whose text holds `piece`.
    std::vector<int> Frames(const std::string& piece, int from = 0, int to = 1 << 30) const {
        std::vector<int> frames;
        for (const TraceLine& l : lines) {
            if (l.frame >= from && l.frame < to && l.text.find(piece) != std::string::npos) frames.push_back(l.frame);
        }
        return frames;
    }
    bool Has(const std::string& piece, int from = 0, int to = 1 << 30) const {
        return !Frames(piece, from, to).empty();
    }
    // The lines in [from, to) but the per-frame script calls, for a failure's message.
    std::string Excerpt(int from, int to) const {
        std::string out;
        for (const TraceLine& l : lines) {
            if (l.frame < from || l.frame >= to) continue;
            if (l.text == "script update" || l.text == "script isWorkoutRunning") continue;
            out += std::to_string(l.frame) + " " + l.text + "\n";
        }
        return out;
    }
    std::vector<TraceLine> lines;
};

// ------------------------------------------------------------- the pictures

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;

    static Picture Read(const std::filesystem::path& path) {
        Picture p;
        p.rgb = tooltest::ReadRgb(path, p.width, p.height);
        return p;
    }
    bool Empty() const { return rgb.empty(); }
    double Luma(unsigned x, unsigned y) const {
        const size_t i = (size_t(y) * width + x) * 3;
        return 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    }
    // The share of the picture's pixels brighter than luma 24.
    double LitShare() const {
        size_t lit = 0;
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) lit += Luma(x, y) > 24 ? 1 : 0;
        }
        return width == 0 ? 0.0 : double(lit) / (double(width) * height);
    }
};

// A box of picture pixels, half-open.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The menus' 854 x 480 stage on the 640 x 456 picture: rows 59 to 396.
constexpr double kStageX = 640.0 / 854.0;
constexpr double kStageY = 0.703125;
constexpr double kStageTop = 59.25;
inline Box StageBox(double x, double y, double w, double h) {
    return {int(std::floor(x * kStageX)), int(std::floor(kStageTop + y * kStageY)), int(std::ceil((x + w) * kStageX)),
            int(std::ceil(kStageTop + (y + h) * kStageY))};
}

// ----------------------------------------------------------------- the text

// A bitmap font as the reader matches it: one cell of intensities (0 to 1)
// per character code, all cells the same size, one advance for all.
struct GlyphFont {
    int cellWidth = 0, cellHeight = 0;
    double advance = 0;  // font pixels from one character's cell to the next
    std::vector<unsigned char> codes;
    std::vector<std::vector<float>> cells;
};

// The console's ROM font as the disc-error screen uploads it: each code drawn
// by the font's own texel routine into the 4-bit tiled cell texture, decoded
// back. Codes that draw the same cell (the box of characters the font lacks)
// keep the first.
inline GlyphFont RomFontGlyphs() {
    OSFontHeader header{};
    GlyphFont font;
    if (!OSLoadFont(&header, nullptr)) return font;
    font.cellWidth = header.width;  // the cell's texture is wider than the drawn glyph
    font.cellHeight = header.cellHeight;
    font.advance = header.width;
    const int rowTexels = header.cellWidth;
    for (int code = 0x20; code <= 0xFF; ++code) {
        std::vector<unsigned char> texels(size_t(rowTexels) * header.cellHeight / 2, 0);
        const char text[2] = {char(code), 0};
        s32 advance = 0;
        OSGetFontTexel(text, texels.data(), 0, rowTexels / 4, &advance);
        if (advance != header.width) continue;  // a double-byte lead or no character
        std::vector<float> cell(size_t(font.cellWidth) * font.cellHeight);
        for (int y = 0; y < font.cellHeight; ++y) {
            for (int x = 0; x < font.cellWidth; ++x) {
                const unsigned char b = texels[size_t(((y / 8) * (rowTexels / 8) + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2)];
                cell[size_t(y) * font.cellWidth + x] = float((x & 1) ? (b & 15) : (b >> 4)) / 15.0f;
            }
        }
        if (std::find(font.cells.begin(), font.cells.end(), cell) != font.cells.end()) continue;
        font.codes.push_back((unsigned char)code);
        font.cells.push_back(cell);
    }
    return font;
}

// The menus' font as the disc holds it: the glyph page (`page`, white glyphs
// on transparent) and, beside it, the descriptor ui.vfd that places each
// character on it (version, size, pages, glyph count, a skipped block from
// version 2, the font definition from version 3, the pages' names, then 27
// bytes a glyph: code, page, s0 t0 s1 t1 as floats, x y w h; little-endian).
// A cell is the glyph's rectangle; the codes are Unicode, kept as the
// Windows-1252 bytes the texts are compared in (Latin-1, the two ligatures
// at 0x8C and 0x9C); a cell drawn like an earlier one (the no-break space)
// keeps the earlier code. Empty when the descriptor cannot be read.
inline unsigned char Cp1252Of(unsigned code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return (unsigned char)code;
    switch (code) {
        case 0x152: return 0x8C;
        case 0x153: return 0x9C;
        case 0x2013: return 0x96;
        default: return 0;
    }
}
inline GlyphFont MenuFontGlyphs(const std::filesystem::path& page) {
    GlyphFont font;
    std::ifstream in(page.parent_path() / "ui.vfd", std::ios::binary);
    const std::string vfd((std::istreambuf_iterator<char>(in)), {});
    auto u8at = [&](size_t at) { return at < vfd.size() ? unsigned((unsigned char)vfd[at]) : 0u; };
    auto u16at = [&](size_t at) { return u8at(at) | u8at(at + 1) << 8; };
    auto u32at = [&](size_t at) { return u16at(at) | u16at(at + 2) << 16; };
    auto f32at = [&](size_t at) {
        const uint32_t bits = u32at(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    if (vfd.size() < 6) return font;
    const unsigned version = u8at(0), pages = u8at(3), glyphs = u16at(4);
    size_t at = 6;
    if (version >= 2) at += 2 + u16at(at);
    if (version >= 3) at += 4 + size_t(u32at(at));
    for (unsigned p = 0; p < pages && at < vfd.size(); ++p) at = vfd.find('\0', at) + 1;
    if (at == 0 || at + size_t(glyphs) * 27 > vfd.size()) return font;
    const Picture sheet = Picture::Read(page);
    if (sheet.Empty()) return font;
    font.cellWidth = 8;
    font.cellHeight = 16;
    font.advance = 8;
    for (unsigned g = 0; g < glyphs; ++g, at += 27) {
        const unsigned char code = Cp1252Of(u16at(at));
        if (code < 0x20 || u8at(at + 2) != 0) continue;
        const int left = int(std::lround(f32at(at + 3) * sheet.width)), top = int(std::lround(f32at(at + 7) * sheet.height));
        if (left < 0 || top < 0 || left + 8 > int(sheet.width) || top + 16 > int(sheet.height)) continue;
        std::vector<float> cell(8 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                cell[size_t(y) * 8 + x] = float(sheet.Luma(unsigned(left + x), unsigned(top + y)) / 255.0);
            }
        }
        if (std::find(font.cells.begin(), font.cells.end(), cell) != font.cells.end()) continue;
        font.codes.push_back(code);
        font.cells.push_back(cell);
    }
    return font;
}

// The font's printable ASCII glyphs and those of the characters of `texts`
// (Windows-1252 bytes): what a reader tries in a box expected to hold one of
// those texts. A letter drawn that is neither reads as its nearest, and the
// text misreads all the same; fewer accented shapes to try keep a small
// text from fitting them at a wrong size.
// With `ascii` false, only the characters of `texts` and the space: a box
// read as the one of a few texts that is drawn there.
inline GlyphFont Subset(const GlyphFont& font, const std::string& texts, bool ascii = true) {
    GlyphFont out = font;
    out.codes.clear();
    out.cells.clear();
    for (size_t g = 0; g < font.codes.size(); ++g) {
        const unsigned char c = font.codes[g];
        if ((ascii && c < 0x7F) || c == ' ' || texts.find(char(c)) != std::string::npos) {
            out.codes.push_back(c);
            out.cells.push_back(font.cells[g]);
        }
    }
    return out;
}

// A UTF-8 text as the readers give it back: one Windows-1252 byte a
// character (Cp1252Of; '?' for one neither font has), the no-break space as
// a space.
inline std::string ReadableText(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        unsigned code = c;
        size_t n = 1;
        if (c >= 0xF0) {
            code = c & 0x07u, n = 4;
        } else if (c >= 0xE0) {
            code = c & 0x0Fu, n = 3;
        } else if (c >= 0xC0) {
            code = c & 0x1Fu, n = 2;
        }
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) code = code << 6 | ((unsigned char)utf8[i + k] & 0x3Fu);
        i += n;
        const unsigned char b = code == 0xA0 ? ' ' : Cp1252Of(code);
        out += b == 0 ? '?' : char(b);
    }
    return out;
}

// Reads the lines of text a font drew in a box of a picture, drawn bright on a
// darker ground at `scaleX` x `scaleY` picture pixels per font pixel. Each
// line's cells are placed where the first cells match best, then every cell is
// read as the glyph whose drawing (the glyph's pixels' coverage of each
// picture pixel) differs least from the picture there. A cell no glyph fits
// reads as the nearest one all the same: a garbled text reads garbled. The
// cells' corners are placed to a quarter pixel; at a scale of other than whole
// pixels the height is tried from 0.9 to 1.5 times `scaleY` (the movies' text
// boxes fit the glyphs to their line), one height for all the box's lines.
class TextReader {
public:
    TextReader(const GlyphFont& f, double sx, double sy) : font(f) {
        const bool whole = std::abs(sx - std::round(sx)) < 1e-6 && std::abs(sy - std::round(sy)) < 1e-6;
        for (int k = 0; k < (whole ? 1 : 13); ++k) {
            Layout l;
            l.scaleX = sx;
            l.scaleY = whole ? sy : sy * (0.9 + 0.05 * k);
            l.step = 0.25;
            l.spanX = int(std::ceil(font.cellWidth * l.scaleX)) + 1;
            l.spanY = int(std::ceil(font.cellHeight * l.scaleY)) + 1;
            layouts.push_back(l);
        }
    }

    std::vector<std::string> Lines(const Picture& picture, Box box) const {
        // The glyphs' drawings at each scale and phase take tens of
        // megabytes with the menus' Latin page: the second bank holds them,
        // leaving the default heap to the test.
        const MemoryHint secondBank(1, 0);
        std::vector<std::string> lines;
        box.x0 = std::max(0, box.x0);
        box.y0 = std::max(0, box.y0);
        box.x1 = std::min(int(picture.width), box.x1);
        box.y1 = std::min(int(picture.height), box.y1);
        if (font.cells.empty() || box.x1 <= box.x0 || box.y1 <= box.y0) return lines;
        Ink ink = Normalise(picture, box);
        if (!ink.any) return lines;
        // Every line of a text is drawn at one size: each band's best fit at
        // each scale, and the scale whose fits together differ least from the
        // picture read in all of them. (A band of a few letters fits a wrong
        // scale about as well as the right one: its x-height letters read as
        // capitals drawn smaller, its descenders cut off.)
        std::vector<Band> bands;
        for (const auto& [top, bottom] : Bands(ink)) {
            Band b{top, bottom, ink.width, -1, {}};
            for (int y = top; y < bottom; ++y) {
                for (int x = 0; x < ink.width; ++x) {
                    if (ink.At(x, y) <= 0.5f) continue;
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                }
            }
            if (b.right < 0) continue;
            // A last letter of thin strokes drawn below whole-pixel size
            // (an "s" after an "n") inks no pixel above half: the band goes
            // on over columns inked above a quarter that follow it closely.
            const int reach = int(std::ceil(font.advance * layouts.front().scaleX / 2));
            for (bool more = true; more;) {
                more = false;
                for (int x = b.right + 1; x <= b.right + reach && x < ink.width && !more; ++x) {
                    for (int y = top; y < bottom && !more; ++y) {
                        if (ink.At(x, y) > 0.25f) {
                            b.right = x;
                            more = true;
                        }
                    }
                }
            }
            for (const Layout& l : layouts) b.fits.push_back(FitBand(ink, b, l));
            bands.push_back(b);
        }
        // A band no glyph fits well at any scale (the pointer below the
        // text) has no say: twice the best band's error or more.
        std::vector<double> bestOf;
        for (const Band& b : bands) {
            double e = 1.0;
            for (const Fit& f : b.fits) e = std::min(e, f.error);
            bestOf.push_back(e);
        }
        const double fitting = bands.empty() ? 0.0 : 2.0 * *std::min_element(bestOf.begin(), bestOf.end());
        size_t chosen = 0;
        double least = 1e300;
        for (size_t k = 0; k < layouts.size(); ++k) {
            double sum = 0;
            for (size_t i = 0; i < bands.size(); ++i) sum += bestOf[i] <= fitting ? bands[i].fits[k].error : 0.0;
            if (sum < least) {
                least = sum;
                chosen = k;
            }
        }
        for (const Band& b : bands) {
            const std::string line = ReadBand(ink, b, layouts[chosen], b.fits[chosen]);
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    // The lines joined by single spaces, runs of spaces made one.
    std::string Text(const Picture& picture, Box box) const { return Squeeze(Join(Lines(picture, box))); }

    static std::string Join(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
        return out;
    }
    static std::string Squeeze(const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool space = c == ' ' || c == '\n' || c == '\t';
            if (space && (out.empty() || out.back() == ' ')) continue;
            out += space ? ' ' : c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

private:
    // The box's pixels as ink from 0 (the ground, the box's median luma) to 1
    // (its brightest pixel).
    struct Ink {
        int width = 0, height = 0;
        std::vector<float> v;
        bool any = false;
        float At(int x, int y) const {
            if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
            return v[size_t(y) * width + x];
        }
    };

    // One scale the cells are tried at, with its drawn glyphs by phase.
    struct Layout {
        double scaleX = 1, scaleY = 1, step = 1;
        int spanX = 0, spanY = 0;
        mutable std::map<int, std::vector<float>> drawn;
    };

    static Ink Normalise(const Picture& picture, const Box& box) {
        Ink ink;
        ink.width = box.x1 - box.x0;
        ink.height = box.y1 - box.y0;
        std::vector<double> lumas;
        lumas.reserve(size_t(ink.width) * ink.height);
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) lumas.push_back(picture.Luma(unsigned(x), unsigned(y)));
        }
        std::vector<double> sorted = lumas;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double ground = sorted[sorted.size() / 2];
        const double top = *std::max_element(lumas.begin(), lumas.end());
        if (top - ground < 40) return ink;
        ink.any = true;
        ink.v.resize(lumas.size());
        for (size_t i = 0; i < lumas.size(); ++i) {
            ink.v[i] = float(std::clamp((lumas[i] - ground) / (top - ground), 0.0, 1.0));
        }
        return ink;
    }

    // Runs of rows holding ink, one a line: gaps of a twelfth of a cell are
    // joined (within a letter), and a run shorter than a third of a cell is
    // joined to the run right below it (an accent, the dot of an i); lines a
    // leading apart stay apart.
    std::vector<std::pair<int, int>> Bands(const Ink& ink) const {
        std::vector<bool> inked(size_t(ink.height), false);
        for (int y = 0; y < ink.height; ++y) {
            for (int x = 0; x < ink.width && !inked[size_t(y)]; ++x) inked[size_t(y)] = ink.At(x, y) > 0.5f;
        }
        const double cellH = font.cellHeight * layouts.front().scaleY;
        const int join = std::max(1, int(cellH / 12.0));
        std::vector<std::pair<int, int>> runs;
        for (int y = 0; y < ink.height; ++y) {
            if (!inked[size_t(y)]) continue;
            if (!runs.empty() && y - runs.back().second <= join) {
                runs.back().second = y + 1;
            } else {
                runs.push_back({y, y + 1});
            }
        }
        std::vector<std::pair<int, int>> bands;
        for (size_t i = 0; i < runs.size(); ++i) {
            const bool small = runs[i].second - runs[i].first < cellH / 3.0;
            if (small && i + 1 < runs.size() && runs[i + 1].first - runs[i].second <= cellH / 3.0) {
                runs[i + 1].first = runs[i].first;
                continue;
            }
            bands.push_back(runs[i]);
        }
        return bands;
    }

    // Glyph g drawn with its cell's corner at phase (px, py) inside picture
    // pixel (0, 0): each picture pixel's coverage by the glyph's pixels.
    const std::vector<float>& Drawn(const Layout& l, size_t g, double px, double py) const {
        const int key = int(g) * 64 + int(px / l.step) * 8 + int(py / l.step);
        auto found = l.drawn.find(key);
        if (found != l.drawn.end()) return found->second;
        std::vector<float> out(size_t(l.spanX) * l.spanY, 0.0f);
        const std::vector<float>& cell = font.cells[g];
        for (int j = 0; j < font.cellHeight; ++j) {
            const double y0 = py + j * l.scaleY, y1 = y0 + l.scaleY;
            for (int i = 0; i < font.cellWidth; ++i) {
                const float value = cell[size_t(j) * font.cellWidth + i];
                if (value == 0.0f) continue;
                const double x0 = px + i * l.scaleX, x1 = x0 + l.scaleX;
                for (int y = int(y0); y < int(std::ceil(y1)) && y < l.spanY; ++y) {
                    const double oy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                    for (int x = int(x0); x < int(std::ceil(x1)) && x < l.spanX; ++x) {
                        const double ox = std::min(x1, x + 1.0) - std::max(x0, double(x));
                        if (ox > 0 && oy > 0) out[size_t(y) * l.spanX + x] += float(value * ox * oy);
                    }
                }
            }
        }
        for (float& v : out) v = std::min(1.0f, v);
        return l.drawn.emplace(key, std::move(out)).first->second;
    }

    // The best glyph for the cell with its corner at (x, y) of the ink: the
    // glyph, its squared difference from the ink, and the sum of the squares
    // of both (the difference of two drawings that do not overlap), each
    // pixel weighed by its share inside the cell.
    struct Match {
        size_t glyph = 0;
        double error = 1e300, scale = 0;
    };
    Match BestGlyph(const Layout& l, const Ink& ink, double x, double y) const {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        double px = std::round((x - ix) / l.step) * l.step, py = std::round((y - iy) / l.step) * l.step;
        if (px >= 1.0) px = 0.0;
        if (py >= 1.0) py = 0.0;
        // Each picture pixel counts by the share of it inside the cell: the
        // pixels the cell shares with its neighbours hold their ink too.
        auto share = [](double from, double to, int at) {
            return std::clamp(std::min(to, at + 1.0) - std::max(from, double(at)), 0.0, 1.0);
        };
        std::vector<double> wx(size_t(l.spanX)), wy(size_t(l.spanY));
        for (int i = 0; i < l.spanX; ++i) wx[size_t(i)] = share(px, px + font.cellWidth * l.scaleX, i);
        for (int j = 0; j < l.spanY; ++j) wy[size_t(j)] = share(py, py + font.cellHeight * l.scaleY, j);
        double inked = 0;
        for (int j = 0; j < l.spanY; ++j) {
            for (int i = 0; i < l.spanX; ++i) {
                const double v = ink.At(ix + i, iy + j);
                inked += wx[size_t(i)] * wy[size_t(j)] * v * v;
            }
        }
        Match best;
        for (size_t g = 0; g < font.cells.size(); ++g) {
            const std::vector<float>& d = Drawn(l, g, px, py);
            double error = 0, drawnSquares = 0;
            for (int j = 0; j < l.spanY && error < best.error; ++j) {
                for (int i = 0; i < l.spanX; ++i) {
                    const double w = wx[size_t(i)] * wy[size_t(j)];
                    const double v = d[size_t(j) * l.spanX + i];
                    const double e = ink.At(ix + i, iy + j) - v;
                    error += w * e * e;
                    drawnSquares += w * v * v;
                }
            }
            if (error < best.error) {
                best.glyph = g;
                best.error = error;
                best.scale = inked + drawnSquares;
            }
        }
        return best;
    }

    // Where a line's cells lie at one scale: the first cell's corner, and how
    // far the first three cells' drawings differ from the picture, over the
    // squares of both (0 for a perfect fit, 1 for drawings apart).
    struct Fit {
        double error = 1.0;
        double x = 0, y = 0;
    };
    // A line's rows of ink, its inked columns, and its fit at each scale.
    struct Band {
        int top = 0, bottom = 0, left = 0, right = -1;
        std::vector<Fit> fits;
    };

    // The band's cell row and first cell at the layout's scale: where the
    // first three cells fit best, first on half pixels, then to a quarter
    // pixel around the three best (a filtered picture of a text drawn half a
    // pixel off spreads each row over two; at a scale below one a whole
    // pixel's step misses a thin stroke's row by more than its height).
    Fit FitBand(const Ink& ink, const Band& band, const Layout& l) const {
        auto fit = [&](double x, double y) {
            double error = 0, scale = 0;
            for (int k = 0; k < 3; ++k) {
                const Match m = BestGlyph(l, ink, x + k * font.advance * l.scaleX, y);
                error += m.error;
                scale += m.scale;
            }
            return Fit{scale > 0 ? error / scale : 1.0, x, y};
        };
        const double pitch = font.advance * l.scaleX;
        const double cellH = font.cellHeight * l.scaleY;
        const int top = band.top, bottom = band.bottom, left = band.left;
        std::vector<Fit> coarse;
        // The cell holds the band, or lies inside a band taller than a cell
        // (the pointer beside the text); its corner up to half a pixel past
        // the band's first inked row and column (a glyph's edge drawn a
        // quarter pixel into a picture pixel inks it above half).
        const double lowest = bottom - cellH > top ? bottom - cellH : top;
        for (double y = std::floor(top - cellH); y <= lowest + 0.5; y += 0.5) {
            if (y + cellH < bottom - 1 && bottom - top < cellH) continue;
            for (double x = std::floor(left - pitch); x <= left + 0.5; x += 0.5) coarse.push_back(fit(x, y));
        }
        if (coarse.empty()) return Fit{};
        const size_t keep = std::min<size_t>(3, coarse.size());
        std::partial_sort(coarse.begin(), coarse.begin() + long(keep), coarse.end(),
                          [](const Fit& a, const Fit& b) { return a.error < b.error; });
        Fit best = coarse.front();
        for (size_t c = 0; c < keep; ++c) {
            for (double dy = -0.25; dy <= 0.26; dy += 0.25) {
                for (double dx = -0.25; dx <= 0.26; dx += 0.25) {
                    const Fit f = fit(coarse[c].x + dx, coarse[c].y + dy);
                    if (f.error < best.error) best = f;
                }
            }
        }
        return best;
    }

    std::string ReadBand(const Ink& ink, const Band& band, const Layout& l, const Fit& at) const {
        std::string line;
        for (double x = at.x; x <= band.right; x += font.advance * l.scaleX) {
            line += char(font.codes[BestGlyph(l, ink, x, at.y).glyph]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        while (!line.empty() && line.front() == ' ') line.erase(line.begin());
        return line;
    }

    GlyphFont font;
    std::vector<Layout> layouts;
};

// The fewest letters to change, add or drop in some stretch of `seen` to make
// it read `want` (the stretch may start and end anywhere).
inline size_t MisreadLetters(const std::string& want, const std::string& seen) {
    std::vector<size_t> row(seen.size() + 1, 0), next(seen.size() + 1);
    for (size_t i = 1; i <= want.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= seen.size(); ++j) {
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (want[i - 1] == seen[j - 1] ? 0 : 1)});
        }
        row.swap(next);
    }
    return *std::min_element(row.begin(), row.end());
}

// -------------------------------------------------------------- the sound

class Sound {
public:
    // The first channel of a 16-bit PCM WAV (the program writes both the same
    // but for the pan); empty when it is none.
    static Sound Read(const std::filesystem::path& path) {
        Sound s;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return s;
        auto u16 = [&](size_t at) { return unsigned((unsigned char)bytes[at]) | unsigned((unsigned char)bytes[at + 1]) << 8; };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        unsigned channels = 0, bits = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const std::string id = bytes.substr(at, 4);
            const size_t size = u32(at + 4);
            const size_t body = at + 8;
            if (id == "fmt " && body + 16 <= bytes.size()) {
                channels = u16(body + 2);
                s.rate = u32(body + 4);
                bits = u16(body + 14);
            } else if (id == "data" && channels > 0 && bits == 16) {
                const size_t end = std::min(bytes.size(), body + size);
                for (size_t i = body; i + 2 * channels <= end; i += 2 * channels) s.samples.push_back(int16_t(u16(i)));
            }
            at = body + size + (size & 1);
        }
        return s;
    }

    bool Empty() const { return samples.empty() || rate == 0; }
    double Frames() const { return rate == 0 ? 0 : double(samples.size()) * 60.0 / rate; }
    size_t SampleAt(double frame) const {
        return std::min(samples.size(), size_t(std::max(0.0, frame) * rate / 60.0));
    }

    // The RMS level in dBFS of each 100 ms from `from` to `to` (-120 for silence).
    std::vector<double> Loudness(double from, double to) const {
        std::vector<double> levels;
        const size_t window = rate / 10;
        for (size_t at = SampleAt(from); window > 0 && at + window <= SampleAt(to); at += window) {
            double sum = 0;
            for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
            const double rms = std::sqrt(sum / double(window));
            levels.push_back(rms < 1.0 ? -120.0 : 20.0 * std::log10(rms / 32768.0));
        }
        return levels;
    }

    // The longest run of 100 ms windows below `floorDb` from `from` to `to`, in frames.
    double LongestQuiet(double from, double to, double floorDb) const {
        int run = 0, longest = 0;
        for (double level : Loudness(from, to)) {
            run = level < floorDb ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest * 6.0;
    }

    // The largest magnitude from `from` to `to`.
    int Peak(double from, double to) const {
        int peak = 0;
        for (size_t i = SampleAt(from); i < SampleAt(to); ++i) peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }

    // The largest difference between neighbouring samples from `from` to `to`,
    // and the frame where it is.
    std::pair<int, double> LargestStep(double from, double to) const {
        int largest = 0;
        size_t where = 0;
        for (size_t i = std::max<size_t>(1, SampleAt(from)); i < SampleAt(to); ++i) {
            const int step = std::abs(int(samples[i]) - int(samples[i - 1]));
            if (step > largest) {
                largest = step;
                where = i;
            }
        }
        return {largest, double(where) * 60.0 / rate};
    }

    // The amplitude of the `hz` component from `from` to `to` (the Goertzel
    // filter over the whole span), in dBFS; -120 for none.
    double ToneLevel(double from, double to, double hz) const {
        const size_t begin = SampleAt(from), end = SampleAt(to);
        if (end <= begin || rate == 0) return -120.0;
        const double w = 2.0 * M_PI * hz / rate, c = 2.0 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = begin; i < end; ++i) {
            const double s0 = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        const double amplitude = 2.0 * std::sqrt(std::max(0.0, power)) / double(end - begin);
        return amplitude < 1.0 ? -120.0 : 20.0 * std::log10(amplitude / 32768.0);
    }

    // The largest step between two samples from `from` to `to` where the sound
    // enters or leaves silence (a millisecond or more within 16 of zero): a
    // sound switched on or off steps by its level there, a ramp by little.
    std::pair<int, double> LargestSilenceEdge(double from, double to) const {
        const size_t quiet = std::max<size_t>(1, rate / 1000);
        const size_t begin = std::max<size_t>(1, SampleAt(from)), end = SampleAt(to);
        // run[i]: how many samples up to i (counted back) lie within 16 of zero.
        std::vector<size_t> back(samples.size() + 1, 0), ahead(samples.size() + 1, 0);
        for (size_t i = 0; i < samples.size(); ++i) back[i + 1] = std::abs(samples[i]) <= 16 ? back[i] + 1 : 0;
        for (size_t i = samples.size(); i-- > 0;) ahead[i] = std::abs(samples[i]) <= 16 ? ahead[i + 1] + 1 : 0;
        int largest = 0;
        size_t where = 0;
        for (size_t i = begin; i < end; ++i) {
            const bool silenceBefore = back[i] >= quiet;  // samples i-quiet .. i-1
            const bool silenceAfter = ahead[i] >= quiet;  // samples i .. i+quiet-1
            if (!silenceBefore && !silenceAfter) continue;
            const int step = std::abs(int(samples[i]) - int(samples[i - 1]));
            if (step > largest) {
                largest = step;
                where = i;
            }
        }
        return {largest, double(where) * 60.0 / rate};
    }

    // The songs' bar clicks from `from` to `to`: bursts of a `hz` tone (the
    // notes between them have none), found in windows of 5 ms a millisecond
    // apart. A click is where the tone first stands at 0.6 of its loudest in
    // the span (and above -40 dBFS) after 15 ms below that: a song fading
    // out under the next keeps its clicks to itself.
    std::vector<double> Clicks(double from, double to, double hz) const {
        const size_t step = std::max<size_t>(1, rate / 1000), window = std::max<size_t>(1, rate / 200);
        const double c = 2.0 * std::cos(2.0 * M_PI * hz / rate);
        std::vector<std::pair<size_t, double>> levels;  // window start, the tone's amplitude
        for (size_t at = SampleAt(from); at + window <= SampleAt(to); at += step) {
            double s1 = 0, s2 = 0;
            for (size_t i = at; i < at + window; ++i) {
                const double s0 = samples[i] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            levels.push_back({at, 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(window)});
        }
        double loudest = 0;
        for (const auto& l : levels) loudest = std::max(loudest, l.second);
        const double level = std::max(32768.0 * std::pow(10.0, -40.0 / 20.0), 0.6 * loudest);
        std::vector<double> clicks;
        size_t last = 0;
        bool seen = false;
        const size_t quiet = rate * 15 / 1000;
        for (const auto& [at, amplitude] : levels) {
            if (amplitude < level) continue;
            if (!seen || at - last > quiet) clicks.push_back(double(at) * 60.0 / rate);
            last = at;
            seen = true;
        }
        return clicks;
    }

    unsigned rate = 0;
    std::vector<int16_t> samples;
};

}  // namespace tour
