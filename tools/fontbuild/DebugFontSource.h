#pragma once
// The debug font's text source: per glyph a line "glyph 0xNN [label]" and then
// 16 rows of exactly 8 characters, '#' a glyph pixel and '.' empty, top row
// first. Lines starting with ';' and empty lines between glyphs are skipped.
// Anything else is an error naming its line; a failed parse leaves no glyphs.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

class DebugFontSource {
public:
    static constexpr int kCharacters = 256;
    static constexpr int kRows = 16;
    static constexpr int kColumns = 8;

    // Row masks: bit 7 - k is pixel k (0 = left), set for a glyph pixel.
    using Glyph = std::array<std::uint8_t, kRows>;

    // True when the whole text is well formed; otherwise `error` says where.
    bool Parse(std::string_view text, std::string& error);

    bool Has(int character) const { return character >= 0 && character < kCharacters && present[character]; }
    // A code without a glyph is blank.
    const Glyph& GetGlyph(int character) const;

private:
    std::array<Glyph, kCharacters> glyphs{};
    std::bitset<kCharacters> present;
};
