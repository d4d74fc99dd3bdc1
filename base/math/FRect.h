/*
 * Holds a rectangle as floats and converts implicitly from IRect, so an integer rectangle can be
 * passed where an FRect is expected.
 */
#pragma once
// Float rectangle: origin and size.
#include "base/math/IRect.h"

class FRect
{
public:
    float x, y, width, height;

    constexpr FRect() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr FRect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_)
    {
    }
    // Exact up to 2^24 in magnitude; beyond that a float may round, so 16777217 becomes 16777216.
    constexpr FRect(const IRect& r)
        : x(static_cast<float>(r.x)), y(static_cast<float>(r.y)), width(static_cast<float>(r.width)),
          height(static_cast<float>(r.height))
    {
    }

    static const FRect EMPTY;

    void Set(float x_, float y_, float width_, float height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }
};

inline constexpr FRect FRect::EMPTY{0.0f, 0.0f, 0.0f, 0.0f};
