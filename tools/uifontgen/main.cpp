// uifontgen PAGE.png DESC.xml PAGENAME: the menus' bitmap font from the
// engine's debug font. PAGE.png is its 256 x 128 glyph page, white glyphs on
// transparent; DESC.xml the description `halctool vfd build` turns into the
// font descriptor, one glyph per character the page holds on page PAGENAME
// (the name the descriptor asks the middleware for). Run by the build.
//
// The page holds what the European languages' texts write: printable ASCII,
// the Latin-1 letters and signs (U+00A0 to U+00FF: the accented letters of
// German, French, Spanish and Italian, the inverted marks, the guillemets)
// and the ligatures U+0152 and U+0153. Codes are Unicode, as the movies' texts
// are; the debug font draws them at their Windows-1252 places.
//
// Every 8 x 16 glyph cell sits inside a frame of transparent texels: the
// menus sample the page with smoothing, which reaches half a texel past a
// glyph's rectangle at its edges, and there it must find nothing, not the
// neighbouring glyph (cells that touch show faint marks beside letters).
// Neighbouring cells share the transparent column or row between them.
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "engine/debug/DebugFontData.h"

namespace {

constexpr int kSheetWidth = 256;
constexpr int kSheetHeight = 128;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The page: cells kPitch apart from (1, 1), one transparent texel between
// neighbours and around the whole, kPerRow cells a row in code order.
constexpr int kFrame = 1;
constexpr int kPitchX = kCellWidth + kFrame;
constexpr int kPitchY = kCellHeight + kFrame;
constexpr int kPerRow = (kSheetWidth - kFrame) / kPitchX;
constexpr int kRows = (kSheetHeight - kFrame) / kPitchY;

// The characters of the page, ascending (the font tag's code table must be).
std::vector<unsigned> Codes() {
    std::vector<unsigned> codes;
    for (unsigned c = 0x20; c < 0x7F; ++c) codes.push_back(c);
    for (unsigned c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
    codes.push_back(0x152);  // OE
    codes.push_back(0x153);  // oe
    return codes;
}

// The debug font's cell of a Unicode character of the page (Windows-1252).
int DebugFontCell(unsigned code) {
    switch (code) {
        case 0x152: return 0x8C;
        case 0x153: return 0x9C;
        default: return int(code);
    }
}
// The definition's em square: 1024 units of 1/20, one font size (16 pixels).
constexpr int kEm = 1024 * 20;

void PutU8(std::vector<unsigned char>& out, unsigned v) { out.push_back((unsigned char)(v & 0xFF)); }
void PutU16(std::vector<unsigned char>& out, unsigned v) {
    PutU8(out, v);
    PutU8(out, v >> 8);
}

// The body of a DefineFont3 tag (little-endian, as every movie tag): without
// it the core defines no font from the descriptor and draws no label. Only
// what text layout reads carries data: codes, ascent, descent and advances
// (each cell's width); the glyph shapes and bounds are empty, since the
// glyphs are drawn from the descriptor's page.
std::vector<unsigned char> FontTag(const std::vector<unsigned>& codes) {
    const unsigned glyphs = unsigned(codes.size());
    std::vector<unsigned char> t;
    PutU16(t, 0);            // character id: the movie's font tag gives it
    PutU8(t, 0x80 | 0x04);   // layout, wide codes
    PutU8(t, 1);             // language: Latin
    PutU8(t, 2);             // name
    t.push_back('u');
    t.push_back('i');
    PutU16(t, glyphs);
    // Offsets from the offset table's start: the table, the code table's
    // offset, then one shape of two bytes per glyph.
    const unsigned shapes = glyphs * 2 + 2;
    for (unsigned i = 0; i < glyphs; ++i) PutU16(t, shapes + 2 * i);
    PutU16(t, shapes + 2 * glyphs);
    for (unsigned i = 0; i < glyphs; ++i) {
        PutU8(t, 0x10);  // one fill bit, no line bits
        PutU8(t, 0x00);  // end of shape
    }
    for (unsigned c : codes) PutU16(t, c);
    PutU16(t, kEm * 12 / kCellHeight);  // ascent: 12 of the cell's 16 rows
    PutU16(t, kEm * 4 / kCellHeight);   // descent
    PutU16(t, 0);                       // leading
    for (unsigned i = 0; i < glyphs; ++i) PutU16(t, kEm * kCellWidth / kCellHeight);
    for (unsigned i = 0; i < glyphs; ++i) PutU8(t, 0x00);  // empty bounds
    PutU16(t, 0);                                         // no kerning
    return t;
}

// The top-left texel of the page's i-th cell.
int CellX(size_t i) { return kFrame + int(i) % kPerRow * kPitchX; }
int CellY(size_t i) { return kFrame + int(i) / kPerRow * kPitchY; }

bool WriteFile(const char* path, const void* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    const bool ok = f != nullptr && std::fwrite(data, 1, size, f) == size;
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "uifontgen: cannot write %s\n", path);
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: uifontgen PAGE.png DESC.xml PAGENAME\n");
        return 2;
    }
    const std::vector<unsigned> codes = Codes();
    if (codes.size() > size_t(kPerRow) * kRows) {
        std::fprintf(stderr, "uifontgen: %zu characters do not fit the page's %d cells\n", codes.size(), kPerRow * kRows);
        return 1;
    }
    // The debug font's sheet: glyph c at ((c % 32) * 8, (c / 32) * 16), cells touching.
    std::vector<unsigned char> sheet(size_t(kSheetWidth) * kSheetHeight * 4);
    DebugFontData::CreateFontImage32Bit(sheet.data());
    Image image(kSheetWidth, kSheetHeight, 32);
    for (int y = 0; y < kSheetHeight; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) image.SetPixelRGBA(x, y, ColorRGBA(255, 255, 255, 0));
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        const int c = DebugFontCell(codes[i]);
        const int fromX = (c % 32) * kCellWidth, fromY = (c / 32) * kCellHeight;
        const int toX = CellX(i), toY = CellY(i);
        for (int y = 0; y < kCellHeight; ++y) {
            for (int x = 0; x < kCellWidth; ++x) {
                // The sheet's grey level is the glyph's coverage: white, that opaque.
                const unsigned char coverage = sheet[(size_t(fromY + y) * kSheetWidth + size_t(fromX + x)) * 4];
                image.SetPixelRGBA(toX + x, toY + y, ColorRGBA(255, 255, 255, coverage));
            }
        }
    }
    std::vector<unsigned char> png(sheet.size() * 2 + 4096);
    MemoryFile memory(png.data(), u32(png.size()), false);
    PngWriter writer;
    if (!writer.Write(&image, &memory)) {
        std::fprintf(stderr, "uifontgen: cannot encode the glyph sheet\n");
        return 1;
    }
    if (!WriteFile(argv[1], png.data(), memory.Tell())) return 1;

    std::string xml = "<font version=\"3\" size=\"16\">\n  <tag>";
    char line[256];
    const std::vector<unsigned char> tag = FontTag(codes);
    for (size_t i = 0; i < tag.size(); ++i) {
        std::snprintf(line, sizeof line, "%s%02x", i % 32 == 0 ? "\n    " : "", tag[i]);
        xml += line;
    }
    xml += "\n  </tag>\n  <page name=\"" + std::string(argv[3]) + "\"/>\n";
    for (size_t i = 0; i < codes.size(); ++i) {
        const int x = CellX(i);
        const int y = CellY(i);
        std::snprintf(line, sizeof line,
                      "  <glyph code=\"%u\" page=\"0\" s0=\"%.9g\" t0=\"%.9g\" s1=\"%.9g\" t1=\"%.9g\" x=\"0\" y=\"0\" "
                      "w=\"%d\" h=\"%d\"/>\n",
                      codes[i], double(x) / kSheetWidth, double(y) / kSheetHeight, double(x + kCellWidth) / kSheetWidth,
                      double(y + kCellHeight) / kSheetHeight, kCellWidth, kCellHeight);
        xml += line;
    }
    xml += "</font>\n";
    return WriteFile(argv[2], xml.data(), xml.size()) ? 0 : 1;
}
