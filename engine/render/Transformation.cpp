/*
 * Stores a placement as translation, rotation and scale and caches the combined matrix. Setters
 * change a part and mark the cache stale; GetMatrix rebuilds it at the next call, even on a const
 * object. SetMatrix goes the other way, deriving the parts from a matrix.
 */
#include "engine/render/Transformation.h"

#include <cmath>

#include "base/math/Matrix3.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/Serializer.h"

Transformation::Transformation(const Matrix4& m) { SetMatrix(m); }

// The cache is not copied, so it starts stale.
Transformation::Transformation(const Transformation& other)
    : translation(other.translation), rotation(other.rotation), scale(other.scale), stale(true) {}

Transformation& Transformation::operator=(const Transformation& other) {
    if (this == &other) return *this;
    translation = other.translation;
    rotation = other.rotation;
    scale = other.scale;
    stale = true;
    return *this;
}

Transformation Transformation::CreateTranslation(const Vector3& t) {
    Transformation result;
    result.SetTranslation(t);
    return result;
}

Transformation Transformation::CreateScale(const Vector3& s) {
    Transformation result;
    result.SetScale(s);
    return result;
}

void Transformation::SetTranslation(const Vector3& t) {
    translation = t;
    stale = true;
}

void Transformation::SetRotation(const Quaternion& q) {
    rotation = q;
    stale = true;
}

void Transformation::SetScale(const Vector3& s) {
    scale = s;
    stale = true;
}

const Matrix4& Transformation::GetMatrix() const {
    if (stale) {
        matrix = Matrix4Util::CreateTranslation(translation) * Matrix4Util::CreateRotation(rotation) *
                 Matrix4Util::CreateScale(scale);
        stale = false;
    }
    return matrix;
}

void Transformation::SetMatrix(const Matrix4& m) {
    translation = Vector3(m(0, 3), m(1, 3), m(2, 3));
    // The length of a column is that axis's scale: a first column of (0, 3, 4) gives sx = 5 and
    // the rotation column (0, 0.6, 0.8). No column may have zero length, as it is divided by its
    // length below.
    const float sx = std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0));
    const float sy = std::sqrt(m(0, 1) * m(0, 1) + m(1, 1) * m(1, 1) + m(2, 1) * m(2, 1));
    const float sz = std::sqrt(m(0, 2) * m(0, 2) + m(1, 2) * m(1, 2) + m(2, 2) * m(2, 2));
    scale = Vector3(sx, sy, sz);
    const Matrix3 r(m(0, 0) / sx, m(0, 1) / sy, m(0, 2) / sz, m(1, 0) / sx, m(1, 1) / sy, m(1, 2) / sz, m(2, 0) / sx,
                    m(2, 1) / sy, m(2, 2) / sz);
    rotation = Quaternion(r);
    // GetMatrix returns m exactly until a setter marks it stale; from then on the matrix comes
    // from the parts, and any shear in m is lost.
    matrix = m;
    stale = false;
}

void Transformation::Serialize(Serializer* serializer) {
    serializer->Update("Translation", &translation);
    serializer->Update("Rotation", &rotation);
    serializer->Update("Scale", &scale);
    // Reading writes the parts directly, bypassing the setters that would mark the cache.
    if (serializer->IsReading()) stale = true;
}
