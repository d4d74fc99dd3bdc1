/*
 * Supplies the float vector arithmetic on which the matrix, quaternion, plane and sphere types
 * build. The compound operators go through the plain ones, so both forms round alike and share the
 * same handling of a zero divisor. Normalize works in place, while the other arithmetic helpers
 * return new values.
 */
#pragma once
// Three-component float vector. Equality is bitwise (+0 and -0 differ, an
// identical NaN is equal). Division by exactly 0 and normalising a zero
// vector give (FLOAT_MAX_VALUE, ...) rather than infinities.
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/math/Math.h"

class Vector3
{
public:
    float x, y, z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const Vector3 ZERO;
    static const Vector3 ONE;
    static const Vector3 X_AXIS;
    static const Vector3 Y_AXIS;
    static const Vector3 Z_AXIS;

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3 operator/(float s) const
    {
        // True for -0 as well. The components' signs are lost: (-1, 0, 2) / 0 gives
        // +FLOAT_MAX_VALUE in all three.
        if (s == 0.0f)
            return Vector3(Math::FLOAT_MAX_VALUE, Math::FLOAT_MAX_VALUE, Math::FLOAT_MAX_VALUE);
        // One division and three multiplications; this may differ in the last bit from dividing
        // each component, which matters to the bitwise operator==.
        const float inv = 1.0f / s;
        return Vector3(x * inv, y * inv, z * inv);
    }
    Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }

    // 0 x, 1 y, 2 z; other indices are a caller error (clamped into range).
    float& operator[](int i)
    {
        // Where asserts are compiled out, a negative index yields x and one above 2 yields z, so
        // the reference stays inside the vector.
        assert(i >= 0 && i < 3);
        return i <= 0 ? x : (i == 1 ? y : z);
    }
    float operator[](int i) const
    {
        assert(i >= 0 && i < 3);
        return i <= 0 ? x : (i == 1 ? y : z);
    }

    // Cheaper than Length when only comparing distances, as it skips the square root.
    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SquaredLength()); }
    float Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed order: X_AXIS.Cross(Y_AXIS) is Z_AXIS, and swapping the operands flips the
    // sign.
    Vector3 Cross(const Vector3& v) const
    {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    // Returns the old length; a zero (or NaN) length leaves (MAX, MAX, MAX).
    float Normalize()
    {
        // Very small vectors can count as zero: components near 1e-30 have squares that underflow
        // to 0. Callers can detect the fallback from a returned length that is not above 0.
        const float length = Length();
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
            z /= length;
        }
        else
        {
            x = y = z = Math::FLOAT_MAX_VALUE;
        }
        return length;
    }

    // Relies on the three floats being the whole object, with no padding between them.
    bool operator==(const Vector3& v) const { return std::memcmp(this, &v, sizeof(Vector3)) == 0; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }
};

// Lets the scalar stand on the left, which a member operator cannot offer.
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline constexpr Vector3 Vector3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::X_AXIS{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Y_AXIS{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Z_AXIS{0.0f, 0.0f, 1.0f};
