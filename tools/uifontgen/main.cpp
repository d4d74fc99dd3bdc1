// uifontgen PAGE.png DESC.xml PAGENAME: the menus' bitmap font from the
// engine's debug font. PAGE.png is its 256 x 128 glyph sheet, white glyphs on
// transparent; DESC.xml the description `halctool vfd build` turns into the
// font descriptor, one glyph per printable ASCII character on page PAGENAME
// (the name the descriptor asks the middleware for). Run by the build.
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
    std::vector<unsigned char> sheet(size_t(kSheetWidth) * kSheetHeight * 4);
    DebugFontData::CreateFontImage32Bit(sheet.data());
    Image image(kSheetWidth, kSheetHeight, 32);
    for (int y = 0; y < kSheetHeight; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) {
            // The sheet's grey level is the glyph's coverage: white, that opaque.
            const unsigned char coverage = sheet[(size_t(y) * kSheetWidth + x) * 4];
            image.SetPixelRGBA(x, y, ColorRGBA(255, 255, 255, coverage));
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

    std::string xml = "<font version=\"3\" size=\"16\">\n  <page name=\"" + std::string(argv[3]) + "\"/>\n";
    char line[256];
    for (int c = 32; c < 127; ++c) {
        const int x = (c % 32) * kCellWidth;
        const int y = (c / 32) * kCellHeight;
        std::snprintf(line, sizeof line,
                      "  <glyph code=\"%d\" page=\"0\" s0=\"%.9g\" t0=\"%.9g\" s1=\"%.9g\" t1=\"%.9g\" x=\"0\" y=\"0\" "
                      "w=\"%d\" h=\"%d\"/>\n",
                      c, double(x) / kSheetWidth, double(y) / kSheetHeight, double(x + kCellWidth) / kSheetWidth,
                      double(y + kCellHeight) / kSheetHeight, kCellWidth, kCellHeight);
        xml += line;
    }
    xml += "</font>\n";
    return WriteFile(argv[2], xml.data(), xml.size()) ? 0 : 1;
}
