#pragma once
// A point on the surface of the sphere ("Position", "radius"); the polar
// angle is uniform, so points gather at the poles of the z axis.
#include "effects/VectorEmitter.h"

class SphereEmitter : public VectorEmitter {
public:
    explicit SphereEmitter(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f), float sphereRadius = 0.0f)
        : VectorEmitter(at), radius(sphereRadius) {}

    void Serialize(Serializer* serializer) override;
    Vector3 Create() override;
    void Refresh(VectorEmitter* other) override;
    void CopySettings(VectorEmitter* other) override;

    float radius;
};
