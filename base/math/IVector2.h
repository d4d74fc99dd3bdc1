/*
 * Plain integer pair; subtraction returns a new vector and leaves both operands unchanged.
 */
#pragma once
// Two-component 32-bit integer vector.
#include "platform/os/OSTypes.h"

class IVector2
{
public:
    s32 x, y;

    constexpr IVector2() : x(0), y(0) {}
    constexpr IVector2(s32 x_, s32 y_) : x(x_), y(y_) {}

    static const IVector2 ZERO;
    static const IVector2 ONE;
    static const IVector2 X_AXIS;
    static const IVector2 Y_AXIS;

    // Wraps on overflow like the console's integer arithmetic.
    IVector2 operator-(const IVector2& v) const
    {
        // Signed overflow is undefined in C++, so the subtraction runs on u32 and is cast back:
        // -2147483648 - 1 gives 2147483647.
        return IVector2(static_cast<s32>(static_cast<u32>(x) - static_cast<u32>(v.x)),
                        static_cast<s32>(static_cast<u32>(y) - static_cast<u32>(v.y)));
    }

    bool operator==(const IVector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const IVector2& v) const { return !(*this == v); }
};

// Defined after the class because a constexpr object needs the complete type.
inline constexpr IVector2 IVector2::ZERO{0, 0};
inline constexpr IVector2 IVector2::ONE{1, 1};
inline constexpr IVector2 IVector2::X_AXIS{1, 0};
inline constexpr IVector2 IVector2::Y_AXIS{0, 1};
