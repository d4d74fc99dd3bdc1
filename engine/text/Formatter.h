#pragma once
// Keeps the state of formatting a text: a stack of font information (the font
// and the look in effect) and a stack of floating-point layout values. A pop
// with nothing pushed is refused and changes nothing.
#include <cstddef>
#include <vector>

#include "engine/text/FontStyle.h"

class Font;

class Formatter {
public:
    struct FontInfo {
        const Font* font = nullptr;
        FontStyle style;
    };

    Formatter();
    virtual ~Formatter();

    void PushFont(const FontInfo& info);
    // False, with nothing changed, when the stack is empty.
    bool PopFont();
    // The innermost font information, or null when none is pushed.
    const FontInfo* GetFont() const;
    std::size_t GetFontDepth() const { return fonts.size(); }

    void PushValue(float value);
    // False, with nothing changed, when the stack is empty.
    bool PopValue();
    // The innermost value, or `fallback` when none is pushed.
    float GetValue(float fallback) const;
    std::size_t GetValueDepth() const { return values.size(); }

    // Empties both stacks.
    void Clear();

private:
    std::vector<FontInfo> fonts;
    std::vector<float> values;
};
