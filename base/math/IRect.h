/*
 * Plain value type of four s32 fields; sizes are stored as given, so a negative width or height is
 * kept.
 */
#pragma once
// Integer rectangle: origin and size.
#include "platform/os/OSTypes.h"

class IRect
{
public:
    s32 x, y, width, height;

    constexpr IRect() : x(0), y(0), width(0), height(0) {}
    constexpr IRect(s32 x_, s32 y_, s32 width_, s32 height_) : x(x_), y(y_), width(width_), height(height_) {}

    static const IRect EMPTY;
};

inline constexpr IRect IRect::EMPTY{0, 0, 0, 0};
