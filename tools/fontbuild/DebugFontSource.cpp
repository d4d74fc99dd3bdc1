/*
 * Parses the font text into a table of row masks and a set of the codes given. The text is split
 * into lines first, so that errors can name a line and a glyph's rows can be reached by index.
 * Lookups consult the set before the table.
 */
#include "tools/fontbuild/DebugFontSource.h"

#include <vector>

namespace {

const DebugFontSource::Glyph kBlank{};

// The views point into the text, which must outlive them. A final newline adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "glyph 0xNN" optionally followed by a space and a label; -1 if not.
int GlyphCode(std::string_view line) {
    constexpr std::string_view kPrefix = "glyph 0x";
    if (line.substr(0, kPrefix.size()) != kPrefix || line.size() < kPrefix.size() + 2) return -1;
    const int high = HexDigit(line[kPrefix.size()]), low = HexDigit(line[kPrefix.size() + 1]);
    if (high < 0 || low < 0) return -1;
    if (line.size() > kPrefix.size() + 2 && line[kPrefix.size() + 2] != ' ') return -1;
    // "glyph 0x41 A" gives 4 * 16 + 1 = 65.
    return high * 16 + low;
}

}  // namespace

bool DebugFontSource::Parse(std::string_view text, std::string& error) {
    glyphs = {};
    present.reset();
    const std::vector<std::string_view> lines = SplitLines(text);
    // Lines are counted from 1 in messages. Clearing here also drops the glyphs read before the
    // error.
    auto fail = [&](size_t index, const std::string& what) {
        error = "line " + std::to_string(index + 1) + ": " + what;
        glyphs = {};
        present.reset();
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        const int code = GlyphCode(line);
        if (code < 0) return fail(i, "expected \"glyph 0xNN\"");
        if (present[code]) return fail(i, "glyph " + std::to_string(code) + " given twice");
        Glyph glyph{};
        for (int row = 0; row < kRows; ++row) {
            // Nothing is skipped inside a glyph: an empty line or a comment there counts as a row
            // and fails the checks below.
            const size_t at = i + 1 + row;
            if (at >= lines.size()) return fail(at, "glyph " + std::to_string(code) + " has fewer than 16 rows");
            const std::string_view pixels = lines[at];
            if (pixels.size() != kColumns) return fail(at, "a row must be exactly 8 characters");
            for (int column = 0; column < kColumns; ++column) {
                // Column 0 sets 0x80 and column 7 sets 0x01, so "#......#" becomes 0x81.
                if (pixels[column] == '#') glyph[row] |= std::uint8_t(0x80 >> column);
                else if (pixels[column] != '.') return fail(at, "only '#' and '.' may draw a glyph");
            }
        }
        glyphs[code] = glyph;
        present[code] = true;
        // Together with the loop's own step this passes the header and its rows: from index 0 to
        // 17.
        i += kRows;
    }
    return true;
}

const DebugFontSource::Glyph& DebugFontSource::GetGlyph(int character) const {
    // Codes outside 0 to 255 also get the blank glyph, as Has checks the range before indexing.
    return Has(character) ? glyphs[character] : kBlank;
}
