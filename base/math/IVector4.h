/*
 * Plain integer quadruple that starts at zero in all four components, w included, and compares
 * them exactly.
 */
#pragma once
// Four-component 32-bit integer vector.
#include "platform/os/OSTypes.h"

class IVector4
{
public:
    s32 x, y, z, w;

    constexpr IVector4() : x(0), y(0), z(0), w(0) {}
    constexpr IVector4(s32 x_, s32 y_, s32 z_, s32 w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const IVector4 ZERO;
    static const IVector4 ONE;
    static const IVector4 X_AXIS;
    static const IVector4 Y_AXIS;
    static const IVector4 Z_AXIS;
    static const IVector4 W_AXIS;

    bool operator==(const IVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    // Defined through operator== so the two cannot disagree; a component added to the class has to
    // be compared there.
    bool operator!=(const IVector4& v) const { return !(*this == v); }
};

// Inline gives the constant a single definition however many sources include this header.
inline constexpr IVector4 IVector4::ZERO{0, 0, 0, 0};
inline constexpr IVector4 IVector4::ONE{1, 1, 1, 1};
inline constexpr IVector4 IVector4::X_AXIS{1, 0, 0, 0};
inline constexpr IVector4 IVector4::Y_AXIS{0, 1, 0, 0};
inline constexpr IVector4 IVector4::Z_AXIS{0, 0, 1, 0};
inline constexpr IVector4 IVector4::W_AXIS{0, 0, 0, 1};
