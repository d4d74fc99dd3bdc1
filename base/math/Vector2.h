/*
 * Small float pair for sums, scaling, dot products and lengths. Operators return new values,
 * except +=, which changes the vector in place and returns it for chaining.
 */
#pragma once
// Two-component float vector. Equality is bitwise (+0 and -0 differ).
#include <cmath>
#include <cstring>

class Vector2
{
public:
    float x, y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static const Vector2 ZERO;
    static const Vector2 ONE;
    static const Vector2 X_AXIS;
    static const Vector2 Y_AXIS;

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    float Dot(const Vector2& v) const { return x * v.x + y * v.y; }
    // The squares are formed in float first, so a component beyond about 1.8e19 overflows to an
    // infinite length.
    float Length() const { return std::sqrt(x * x + y * y); }
    Vector2& operator+=(const Vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }

    // Compares the raw bytes of the object, which works because it holds just two floats; a new
    // member would join the comparison, padding included.
    bool operator==(const Vector2& v) const { return std::memcmp(this, &v, sizeof(Vector2)) == 0; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }
};

inline constexpr Vector2 Vector2::ZERO{0.0f, 0.0f};
inline constexpr Vector2 Vector2::ONE{1.0f, 1.0f};
inline constexpr Vector2 Vector2::X_AXIS{1.0f, 0.0f};
inline constexpr Vector2 Vector2::Y_AXIS{0.0f, 1.0f};
