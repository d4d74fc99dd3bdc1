#pragma once
// Placement of render objects, cameras and controllers: translation, rotation
// and per-axis scale with a matrix rebuilt on demand (scale first, then
// rotation, then translation).
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3.h"

class Serializer;

class Transformation {
public:
    Transformation() = default;
    explicit Transformation(const Matrix4& m);
    Transformation(const Transformation& other);
    // Copies the parts, not the cache; the matrix is rebuilt on demand.
    Transformation& operator=(const Transformation& other);

    static Transformation CreateTranslation(const Vector3& t);
    static Transformation CreateScale(const Vector3& s);

    void SetTranslation(const Vector3& t);
    void SetRotation(const Quaternion& q);
    void SetScale(const Vector3& s);
    const Vector3& GetTranslation() const { return translation; }
    const Quaternion& GetRotation() const { return rotation; }
    const Vector3& GetScale() const { return scale; }

    const Matrix4& GetMatrix() const;
    // Decomposes m (no shear or mirroring detected) and keeps m as the cache.
    void SetMatrix(const Matrix4& m);
    bool IsStale() const { return stale; }

    void Serialize(Serializer* serializer);

private:
    Vector3 translation{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f, 1.0f, 1.0f};
    mutable Matrix4 matrix;
    mutable bool stale = false;
};
