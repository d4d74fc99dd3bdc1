/*
 * Plain integer triple with a zero default, exact component-wise equality and shared constants for
 * zero, one and the unit axes.
 */
#pragma once
// Three-component 32-bit integer vector.
#include "platform/os/OSTypes.h"

class IVector3
{
public:
    s32 x, y, z;

    constexpr IVector3() : x(0), y(0), z(0) {}
    constexpr IVector3(s32 x_, s32 y_, s32 z_) : x(x_), y(y_), z(z_) {}

    // Only declared here, as the class is still incomplete at this point; the inline constexpr
    // definitions below supply the values.
    static const IVector3 ZERO;
    static const IVector3 ONE;
    static const IVector3 X_AXIS;
    static const IVector3 Y_AXIS;
    static const IVector3 Z_AXIS;

    bool operator==(const IVector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const IVector3& v) const { return !(*this == v); }
};

inline constexpr IVector3 IVector3::ZERO{0, 0, 0};
inline constexpr IVector3 IVector3::ONE{1, 1, 1};
inline constexpr IVector3 IVector3::X_AXIS{1, 0, 0};
inline constexpr IVector3 IVector3::Y_AXIS{0, 1, 0};
inline constexpr IVector3 IVector3::Z_AXIS{0, 0, 1};
