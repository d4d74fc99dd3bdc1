/*
 * Holds four floats as plain public members, with componentwise arithmetic, indexed access and
 * shared constants. The arithmetic returns new values and leaves both operands as they were;
 * Length is the root of the vector's dot product with itself.
 */
#pragma once
// Four-component float vector. Equality is bitwise.
#include <cassert>
#include <cmath>
#include <cstring>

class Vector4
{
public:
    float x, y, z, w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Vector4 ZERO;
    static const Vector4 ONE;
    static const Vector4 X_AXIS;
    static const Vector4 Y_AXIS;
    static const Vector4 Z_AXIS;
    static const Vector4 W_AXIS;

    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w * s); }
    float Dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float Length() const { return std::sqrt(Dot(*this)); }

    // 0 x, 1 y, 2 z, 3 w; other indices are a caller error (clamped into range).
    float& operator[](int i)
    {
        // With asserts compiled out, a negative index selects x and one above 3 selects w, so the
        // access stays inside the object.
        assert(i >= 0 && i < 4);
        return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    float operator[](int i) const
    {
        assert(i >= 0 && i < 4);
        return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    // Comparing bytes makes 0.0f and -0.0f differ, while a NaN equals another NaN with the same
    // bits.
    bool operator==(const Vector4& v) const { return std::memcmp(this, &v, sizeof(Vector4)) == 0; }
    bool operator!=(const Vector4& v) const { return !(*this == v); }
};

// Defined after the class because a constexpr object needs a complete type; inline lets several
// sources include the header.
inline constexpr Vector4 Vector4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::ONE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vector4 Vector4::X_AXIS{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::Y_AXIS{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::Z_AXIS{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vector4 Vector4::W_AXIS{0.0f, 0.0f, 0.0f, 1.0f};
