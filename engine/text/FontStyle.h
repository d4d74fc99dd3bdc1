#pragma once
// The look of a font: the height its glyphs are drawn at and their colour. A
// font owns its style; a formatter carries copies of styles on its stack.
#include "base/math/ColorRGBA.h"

class FontStyle {
public:
    FontStyle() = default;
    FontStyle(float glyphHeight, ColorRGBA glyphColour) : height(glyphHeight), colour(glyphColour) {}
    FontStyle(const FontStyle&) = default;
    FontStyle& operator=(const FontStyle&) = default;
    virtual ~FontStyle() = default;

    float GetHeight() const { return height; }
    void SetHeight(float newHeight) { height = newHeight; }
    ColorRGBA GetColour() const { return colour; }
    void SetColour(ColorRGBA newColour) { colour = newColour; }

private:
    float height = 16.0f;
    ColorRGBA colour = ColorRGBA::WHITE;
};
