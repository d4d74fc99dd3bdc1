#pragma once
// The look of a font. Formatted text is never built in this program, so a
// style carries nothing yet.
class FontStyle {
public:
    virtual ~FontStyle() = default;
};
