#pragma once
// Rotation quaternion stored w, x, y, z. Equality is bitwise.
#include <cstring>

#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"

class Quaternion
{
public:
    float w, x, y, z;

    constexpr Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    explicit Quaternion(const Matrix3& rotation) { FromRotationMatrix(rotation); }
    Quaternion(const Vector3& axis, float angle) { FromAxisAngle(axis, angle); }

    static const Quaternion IDENTITY;
    static const Quaternion ZERO;

    bool operator==(const Quaternion& q) const { return std::memcmp(this, &q, sizeof(Quaternion)) == 0; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    // Hamilton product this * q.
    Quaternion operator*(const Quaternion& q) const
    {
        return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                          w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
    }
    Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    Vector3 operator*(const Vector3& v) const { return Rotate(v); }
    Vector3 Rotate(const Vector3& v) const
    {
        Matrix3 r;
        ToRotationMatrix(r);
        return r * v;
    }

    // The axis is used as given (unit length expected).
    Quaternion& FromAxisAngle(const Vector3& axis, float angle);
    // A near-zero vector part gives angle 0 about (1, 0, 0).
    void ToAxisAngle(Vector3& axis, float& angle) const;
    Quaternion& FromRotationMatrix(const Matrix3& m);
    void ToRotationMatrix(Matrix3& m) const;
    // Conjugate over the squared norm; ZERO when the norm is 0.
    Quaternion Inverse() const;
};

inline constexpr Quaternion Quaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Quaternion Quaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
